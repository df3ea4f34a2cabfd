#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Idempotent.
set -euo pipefail

packages=(
  # toolchain, tests, benchmarks, fuzzing
  build-essential cmake g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # windows, sockets, XML, vectors
  qt6-base-dev libqt6opengl6-dev libpugixml-dev libglm-dev
  # OpenGL 1.3 + GLU on Mesa, and a headless display for tests
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth
  # LAN server list over mDNS / DNS-SD
  libavahi-client-dev avahi-daemon dbus
  # the font the game's bitmap font is rendered from
  fonts-dejavu-core
  # a locale with a decimal comma, for tests that number parsing ignores the process locale
  locales
  # the checksum stream built for arm64 and run under qemu-user (scripts/stream-check.sh)
  g++-aarch64-linux-gnu qemu-user libpugixml-dev:arm64
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
}

# arm64 libraries come from Debian's multiarch packages.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
ensure_test_locale
