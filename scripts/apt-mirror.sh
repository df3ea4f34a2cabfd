# shellcheck shell=bash
# Sourced: finds the Debian archives the machine's own apt takes, so a release root is made from
# the mirror the machine already reaches.
#   apt_mirror [APT_DIR [OS_RELEASE [APT_OPTION...]]]    defaults /etc/apt and /etc/os-release
# Prints the Debian archive's URI, then the security archive's on a line of its own where there is
# one. apt answers both: `apt-get indextargets` lists the entries it reads, as it reads them, each
# with what the Release file apt fetched for it says. Debian's archive says Origin: Debian and
# Label: Debian, its security archive Label: Debian-Security. An entry whose Release file apt has
# not fetched (apt-get update does) is passed over: a URI or a suite name does not tell Debian's
# archive from one that takes the same names. Of several, the first in apt's order that serves the
# machine's own release is taken, else the first. Each APT_OPTION (such as -o NAME=VALUE) goes to
# apt-get. Fails, saying so, where apt names no Debian archive.
apt_mirror() {
  local apt=${1:-/etc/apt} os_release=${2:-/etc/os-release} codename='' targets
  local label code uri
  local -A first=() own=()
  shift $(($# < 2 ? $# : 2))
  if [ -r "$os_release" ]; then
    codename=$(sed -n 's/^VERSION_CODENAME=["'\'']*\([^"'\'']*\).*/\1/p' "$os_release")
  fi
  # The cache apt builds here stays in memory: the one it keeps on disk is the machine's.
  # shellcheck disable=SC2016  # $(...) is apt's own format
  targets=$(apt-get -o Dir::Etc="$apt" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o APT::Get::IndexTargets::ReleaseInfo=true "$@" indextargets \
    --format '$(LABEL)|$(CODENAME)|$(REPO_URI)' 'Target-Of: deb' 'Origin: Debian') || targets=
  while IFS='|' read -r label code uri; do
    case $uri in http://*|https://*|ftp://*|file:/*) ;; *) continue ;; esac  # what debootstrap fetches
    case $label in Debian) label=main ;; Debian-Security) label=security ;; *) continue ;; esac
    [ -n "${first[$label]:-}" ] || first[$label]=${uri%/}
    # Codenames such as bookworm-updates and bookworm-security serve bookworm.
    if [ -z "${own[$label]:-}" ] && [ -n "$codename" ] && [ "${code%-*}" = "$codename" ]; then
      own[$label]=${uri%/}
    fi
  done <<<"$targets"
  if [ -z "${first[main]:-}" ]; then
    echo "apt names no Debian archive among the sources in $apt whose Release file it has" \
      "fetched (apt-get update fetches them); name one with VANTORIX_DEBIAN_MIRROR=URI" >&2
    return 1
  fi
  echo "${own[main]:-${first[main]}}"
  [ -z "${first[security]:-}" ] || echo "${own[security]:-${first[security]}}"
}
