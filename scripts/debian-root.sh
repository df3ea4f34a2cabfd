#!/usr/bin/env bash
# Runs the test command in a fresh, minimal root of a named Debian release, as a new user on that
# release would: debootstrap makes the root, a clean clone of this checkout's HEAD goes into it,
# and scripts/test.sh installs, builds and tests there. Needs root.
#   scripts/debian-root.sh RELEASE    RELEASE: a Debian suite such as bookworm, trixie or forky
# The root lies in build-debian/RELEASE/root and is made anew each time; the run's output is also
# kept in build-debian/RELEASE/test.log. The root shares the machine's kernel, network, process
# numbers and /tmp; its mounts live in a mount namespace of their own and end with the run, and
# so does every process left running in it. The root takes the Debian archive and the security
# archive of the machine's own apt sources (scripts/apt-mirror.sh); it stops where it finds no
# Debian archive there. VANTORIX_DEBIAN_MIRROR=URI names the archive instead, and then the root
# takes that one alone, without a security archive: a mirror named by hand, such as a snapshot,
# is not mixed with one it did not name. A release that this debootstrap has no script for (forky,
# Debian testing, on Debian 12) is made with its script of sid, as debootstrap makes testing.
# VANTORIX_DEBIAN_ACCEPT_EXPIRED=1 lets the root's apt take Release files past their Valid-Until
# date, as a snapshot of the archive serves them; by default apt refuses them, as it should.
# VANTORIX_FUZZ_SECONDS is passed on to the test command.
set -euo pipefail

# Ends every process whose root is the release root: what a stopped run left behind.
stop_processes_in_root() {
  local p
  for _ in 1 2 3; do
    for p in /proc/[0-9]*; do
      if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then
        kill -9 "${p#/proc/}" 2>/dev/null || true
      fi
    done
    sleep 0.2
  done
}

# All in one function: bash has read the whole of it before it runs, so the script may be
# edited while a run of it goes on.
main() {
  cd "$(dirname "$0")/.."
  repo=$(pwd)

  release=${1:-}
  case "$release" in
    ''|*[!a-z]*)
      echo "usage: $0 RELEASE   (a Debian suite such as bookworm, trixie or forky)" >&2
      exit 2
      ;;
  esac
  case "${VANTORIX_DEBIAN_ACCEPT_EXPIRED:-0}" in
    0) accept_expired= ;;
    1) accept_expired=1 ;;
    *) echo "$0: VANTORIX_DEBIAN_ACCEPT_EXPIRED is 1 or 0" >&2; exit 2 ;;
  esac
  [ "$(id -u)" -eq 0 ] || { echo "$0: debootstrap, chroot and mounts need root" >&2; exit 2; }
  if [ -n "${VANTORIX_DEBIAN_MIRROR:-}" ]; then
    mirror=$VANTORIX_DEBIAN_MIRROR
    security=
  else
    source scripts/apt-mirror.sh
    archives=$(apt_mirror /etc/apt /etc/os-release) \
      || { echo "$0: stopped before debootstrap" >&2; exit 1; }
    { read -r mirror; read -r security || true; } <<<"$archives"
  fi
  echo "=== archives: $mirror${security:+ and $security}"

  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
  fi

  work=$repo/build-debian/$release
  root=$work/root
  mkdir -p "$work"
  # A root left by a run that was killed may still have something mounted below it: removing it
  # then would reach into the machine's own /dev or /proc.
  mounts=$(findmnt -rn -o TARGET)
  if grep -q "^$root\(/\|$\)" <<<"$mounts"; then
    echo "$0: something is still mounted below $root; unmount it first" >&2
    exit 1
  fi
  rm -rf "$root"

  # debootstrap's scripts are named by release; one that came out after this debootstrap has none.
  scripts=/usr/share/debootstrap/scripts
  script=()
  if [ ! -e "$scripts/$release" ]; then
    script=("$scripts/sid")
  fi
  echo "=== debootstrap $release into $root${script:+ with ${script[0]}}"
  debootstrap --variant=minbase "$release" "$root" "$mirror" "${script[@]}" \
    > "$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log"; exit 1; }

  # What a fresh machine of the release has: its updates and its security archive as well.
  cat > "$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
${accept_expired:+Check-Valid-Until: no}
EOF
  if [ -n "$security" ]; then
    cat >> "$root/etc/apt/sources.list.d/debian.sources" <<EOF

Types: deb
URIs: $security
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
${accept_expired:+Check-Valid-Until: no}
EOF
  fi
  rm -f "$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp /etc/hosts "$root/etc/hosts"

  # A clean clone of what is committed, with shared/ beside it as CI has it.
  git clone -q --no-local "$repo" "$root/work/main"
  if [ -d "$repo/../shared" ]; then
    cp -a "$repo/../shared" "$root/work/shared"
  fi

  trap stop_processes_in_root EXIT

  echo "=== scripts/test.sh in $release (log: $work/test.log)"
  inner=$(cat <<'EOF'
set -euo pipefail
root=$1
# The root is a mount of its own, as / is on a machine: "ip netns exec" remounts / as a slave.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
# The machine's /tmp, as schroot gives it: X servers pick their display numbers by the lock files
# there (which hold process numbers, so the root has no PID namespace of its own), and the root
# shares the machine's network, where the X servers' abstract sockets live.
mount --bind /tmp "$root/tmp"
shift
exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  ${VANTORIX_FUZZ_SECONDS:+VANTORIX_FUZZ_SECONDS=$VANTORIX_FUZZ_SECONDS} \
  bash -c 'cd /work/main && exec scripts/test.sh'
EOF
  )
  start=$SECONDS
  status=0
  unshare --mount --propagation private bash -c "$inner" inner "$root" 2>&1 \
    | tee "$work/test.log" || status=${PIPESTATUS[0]}
  echo "=== $release: test command exited $status after $((SECONDS - start)) s"
  exit "$status"
}

main "$@"
