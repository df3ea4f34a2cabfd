#!/usr/bin/env bash
# The release root's mirror lookup, on apt folders of the forms a machine has: it takes the
# Debian archive and its security archive from the files apt reads and the entries apt uses,
# passes over other repositories, and fails naming VANTORIX_DEBIAN_MIRROR where it finds none.
#   apt_mirror_test.sh APT_MIRROR_SH
set -euo pipefail
# shellcheck source=scripts/apt-mirror.sh
source "$1"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
cases=0

# NAME EXPECTED: the lookup's output with its lines joined by a blank, or "fail". The case's
# files come on stdin, each after a line "== PATH" (apt/... or os-release); without an
# os-release of its own the machine is bookworm.
check() {
  local dir=$tmp/$1 expected=$2 out status=0 line file=''
  cases=$((cases + 1))
  mkdir -p "$dir/apt/sources.list.d"
  printf 'ID=debian\nVERSION_CODENAME=bookworm\n' > "$dir/os-release"
  while IFS= read -r line; do
    if [[ $line == "== "* ]]; then
      file=$dir/${line#== }
      mkdir -p "$(dirname "$file")"
      : > "$file"
    else
      printf '%s\n' "$line" >> "$file"
    fi
  done
  out=$(apt_mirror "$dir/apt" "$dir/os-release" 2> "$dir.err") || status=$?
  if [ "$expected" = fail ]; then
    if [ "$status" -eq 0 ] || [ -n "$out" ] || ! grep -q VANTORIX_DEBIAN_MIRROR "$dir.err"; then
      echo "FAIL: $1: wanted a failure naming VANTORIX_DEBIAN_MIRROR, got status $status," \
        "output '$out', message '$(cat "$dir.err")'" >&2
      failures=$((failures + 1))
    fi
  elif [ "$status" -ne 0 ] || [ "${out//$'\n'/ }" != "$expected" ]; then
    echo "FAIL: $1: wanted '$expected', got status $status, output '${out//$'\n'/ }'," \
      "message '$(cat "$dir.err")'" >&2
    failures=$((failures + 1))
  fi
}

check deb822 "http://mirror.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list.d/debian.sources
# The Debian archive and its security archive, as the installer writes them.
types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIS: http://mirror.example/debian
Suites: bookworm-backports bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
uris: http://security.example/debian-security
SUITES: bookworm-security
components: main
EOF

check one-line "https://mirror.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list
# deb http://old.example/debian bookworm main
deb-src http://source.example/debian bookworm main
deb https://download.docker.example/linux/debian bookworm stable # beside the main archive
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://mirror.example/debian bookworm main # the main archive
  deb http://security.example/debian-security bookworm-security main non-free-firmware
EOF

# Read before the Debian entries, as apt reads them: a repository of its own suite, one of the
# codename with a component of its own, one whose suite only holds the codename.
check other-repositories "http://mirror.example/debian" <<'EOF'
== apt/sources.list
deb https://packages.cloud.example/apt cloud-sdk-bookworm main
deb [arch=amd64] https://download.docker.example/linux/debian bookworm stable
deb http://apt.postgresql.example/pub/repos/apt bookworm-pgdg main
== apt/sources.list.d/00-nodesource.sources
Types: deb
URIs: https://deb.nodesource.example/node_20.x
Suites: nodistro
Components: main
== apt/sources.list.d/10-vendor.sources
Types: deb
URIs: http://vendor.example/debian
Suites: vendor-security
Components: main
== apt/sources.list.d/debian.list
deb http://mirror.example/debian bookworm main
EOF

check disabled-and-source-only "http://mirror.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: No

Types: deb-src
URIs: http://source.example/debian
Suites: bookworm
Components: main

Types: deb-src deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
Enabled: yes

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
EOF

# Only files named as apt reads them count; sources.list.d comes after sources.list.
check file-names "http://mirror.example/debian" <<'EOF'
== apt/sources.list.d/a.list.disabled-by-farm
deb http://disabled.example/debian bookworm main
== apt/sources.list.d/a.sources.disabled-by-farm
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
== apt/sources.list.d/a.list~
deb http://backup.example/debian bookworm main
== apt/sources.list.d/a b.list
deb http://blank.example/debian bookworm main
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
EOF

# An entry of another release left behind; URIs that debootstrap cannot fetch from, the field
# going on over lines; the release named by its place in Debian rather than by its codename.
check uris-and-names "https://mirror.example/debian file:/srv/security" <<'EOF'
== os-release
ID=debian
VERSION_CODENAME="trixie"
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://old.example/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: cdrom:[Debian_GNU/Linux]/ mirror+file:/etc/apt/mirrors.txt
 https://mirror.example/debian
Suites: sid
Components: main

Types: deb
URIs: tor+http://security.example/debian-security file:/srv/security
Suites: trixie-security
Components: main
EOF

check foreign-only fail <<'EOF'
== apt/sources.list
deb http://mirror.example/debian bullseye main
== apt/sources.list.d/nodesource.sources
Types: deb
URIs: https://deb.nodesource.example/node_20.x
Suites: nodistro
Components: main
EOF

check none fail </dev/null

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "the lookup gave what was wanted in each of $cases apt folders"
