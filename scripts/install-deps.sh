#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent.
#   install-deps.sh run    what building and playing the game and the editor need
#   install-deps.sh [test] that, and what the tests, benchmarks, fuzzers and stream checks need
set -euo pipefail

set_name=${1:-test}
case "$set_name" in run|test) ;; *) echo "usage: $0 [run|test]" >&2; exit 2 ;; esac

run_packages=(
  # toolchain
  build-essential cmake g++ pkg-config
  # windows, sockets, XML, vectors
  qt6-base-dev libqt6opengl6-dev libpugixml-dev libglm-dev
  # OpenGL 1.3 + GLU on Mesa; the X connection's own events (a window destroyed from outside)
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libxcb1-dev
  # LAN server list over mDNS / DNS-SD; nss-mdns resolves the listed ".local" names to join
  libavahi-client-dev avahi-daemon dbus libnss-mdns
  # the font the game's bitmap font is rendered from
  fonts-dejavu-core
)

test_packages=(
  # tests, benchmarks, fuzzing, formatting
  clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # a headless display for tests, a window manager on it, and what reads and drives its windows
  xvfb xauth openbox x11-utils xdotool
  # the LAN tests' own daemons are driven and checked with the Avahi tools
  avahi-utils
  # network namespaces and veth pairs for the network tests (unshare, ip, ss)
  util-linux iproute2
  # the locales that tests run under (see test_locales below)
  locales
  # what the end-to-end scripts read replays and time steps with
  python3 bc
  # a Wayland desktop with Qt's Wayland plugin, on which both programs must stay X clients
  weston xwayland qt6-wayland
  # the checksum stream built for arm64 and run under qemu-user (scripts/stream-check.sh)
  g++-aarch64-linux-gnu qemu-user libpugixml-dev:arm64
)

packages=("${run_packages[@]}")
[ "$set_name" = test ] && packages+=("${test_packages[@]}")

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Every locale a test runs under: a decimal comma (de_DE) and a decimal point (en_US). A test
# whose locale is missing fails, so they are generated here.
test_locales=(de_DE.UTF-8 en_US.UTF-8)

ensure_test_locales() {
  local wanted=() name
  for name in "${test_locales[@]}"; do
    # locale -a lists "de_DE.utf8" for "de_DE.UTF-8".
    locale -a 2>/dev/null | grep -qix "${name%%.*}\.utf-\?8" || wanted+=("$name")
  done
  [ ${#wanted[@]} -eq 0 ] && return
  for name in "${wanted[@]}"; do
    $SUDO sed -i "s/^# *\(${name} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${name} UTF-8" /etc/locale.gen || echo "${name} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
}

# arm64 libraries come from Debian's multiarch packages.
if [ "$set_name" = test ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi

# A name that only other packages provide (libqt6opengl6-dev on Debian testing, which
# qt6-base-dev provides) has no status of its own: it counts as installed where an installed
# package provides it.
provided=$(dpkg-query -W -f='${db:Status-Abbrev}${Provides}\n' | sed -n 's/^ii *//p' \
  | tr ',' '\n' | sed 's/^ *//; s/ .*//')
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || grep -qxF "$p" <<<"$provided" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
[ "$set_name" = test ] && ensure_test_locales
exit 0
