#!/usr/bin/env bash
# The release root's mirror lookup, on apt folders of the forms a machine has, with lists as apt
# fetches them: it takes the Debian archive and its security archive of the entries apt reads,
# passes over other repositories and entries apt has no Release file of, and fails naming
# VANTORIX_DEBIAN_MIRROR where it finds none. apt only reads its files here: nothing is fetched.
#   apt_mirror_test.sh APT_MIRROR_SH
set -euo pipefail
# shellcheck source=scripts/apt-mirror.sh
source "$1"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
cases=0

# What `apt-get update` would have left: a Release file and empty lists of main for each archive,
# whichever entries the case's sources name. unfetched.example has none.
mkdir -p "$tmp/lists"
: > "$tmp/status"
fetched() {  # URI SUITE ORIGIN LABEL CODENAME
  local base=${1#*://}
  base=$tmp/lists/${base//\//_}_dists_${2}_
  printf 'Origin: %s\nLabel: %s\nSuite: %s\nCodename: %s\nArchitectures: amd64\nComponents: main\n' \
    "$3" "$4" "$2" "$5" > "${base}Release"
  : > "${base}main_binary-amd64_Packages"
  : > "${base}main_source_Sources"
}
fetched http://deb.example/debian bookworm Debian Debian bookworm
fetched http://deb.example/debian bookworm-updates Debian Debian bookworm-updates
fetched https://deb.example/debian bookworm Debian Debian bookworm
fetched http://security.example/debian-security bookworm-security Debian Debian-Security \
  bookworm-security
fetched http://old.example/debian bullseye Debian Debian bullseye
fetched http://other.example/debian bookworm Debian Debian bookworm
fetched tor+http://tor.example/debian bookworm Debian Debian bookworm
fetched http://deb.example/debian bookworm-backports Debian "Debian Backports" bookworm-backports
fetched http://vendor.example/debian stable Vendor Vendor stable
fetched http://vendor.example/debian bookworm Vendor Vendor bookworm
apt_options=(-o Dir::State::Lists="$tmp/lists" -o Dir::State::status="$tmp/status"
  -o APT::Architecture=amd64 -o APT::Architectures=amd64)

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
  out=$(apt_mirror "$dir/apt" "$dir/os-release" "${apt_options[@]}" 2> "$dir.err") || status=$?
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

check deb822 "http://deb.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list.d/debian.sources
# The Debian archive and its security archive, as the installer writes them.
types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIS: http://deb.example/debian
Suites: bookworm-backports bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
uris: http://security.example/debian-security
SUITES: bookworm-security
components: main
EOF

# A third party that takes Debian's codename, read first; options in brackets; comments.
check one-line "https://deb.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list
# deb http://other.example/debian bookworm main
deb-src http://other.example/debian bookworm main
deb [arch=amd64] http://vendor.example/debian bookworm main # beside the main archive
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://deb.example/debian bookworm main # the main archive
  deb http://security.example/debian-security bookworm-security main non-free-firmware
EOF

# Debian's stanzas that apt leaves out, each before an entry it takes. A third party's stable
# main beside them is not Debian's, whatever its suite and component.
check enabled-0 "http://other.example/debian http://security.example/debian-security" <<'EOF'
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Enabled: 0

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
== apt/sources.list.d/vendor.sources
Types: deb
URIs: http://vendor.example/debian
Suites: stable
Components: main
== apt/sources.list.d/zz-other.list
deb http://other.example/debian bookworm main
EOF

check main-disabled-beside-stable-main fail <<'EOF'
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Enabled: no

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
== apt/sources.list.d/vendor.sources
Types: deb
URIs: http://vendor.example/debian
Suites: stable
Components: main
EOF

check both-disabled-beside-stable-main fail <<'EOF'
== apt/sources.list.d/debian.sources
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Enabled: no

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Enabled: no
== apt/sources.list.d/vendor.sources
Types: deb
URIs: http://vendor.example/debian
Suites: stable
Components: main
EOF

# Read before the machine's own: an entry apt has no Release file of, one of another release,
# Debian's backports, URIs that debootstrap cannot fetch from.
check unfetched-and-other-release "http://deb.example/debian" <<'EOF'
== apt/sources.list
deb http://unfetched.example/debian bookworm main
deb http://old.example/debian bullseye main
deb http://deb.example/debian bookworm-backports main
deb tor+http://tor.example/debian bookworm main
deb http://deb.example/debian bookworm main
EOF

check other-release-alone "http://old.example/debian" <<'EOF'
== os-release
ID=debian
VERSION_CODENAME="trixie"
== apt/sources.list
deb http://old.example/debian bullseye main
EOF

check third-party-stable-main fail <<'EOF'
== apt/sources.list
deb http://vendor.example/debian stable main
deb http://unfetched.example/debian bookworm main
EOF

# apt refuses the whole of a malformed file; no entry of the rest counts then.
check malformed fail <<'EOF'
== apt/sources.list
deb http://deb.example/debian bookworm main
deb http://deb.example/debian
EOF

check none fail </dev/null

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "the lookup gave what was wanted in each of $cases apt folders"
