# shellcheck shell=bash
# Sourced: finds the Debian archives the machine's own apt takes, so a release root is made from
# the mirror the machine already reaches.
#   apt_mirror [APT_DIR [OS_RELEASE]]    defaults /etc/apt and /etc/os-release
# Prints the main archive's URI, then the security archive's on a line of its own where there is
# one. The main archive is the first enabled entry of type deb, in apt's order, with the component
# main and a suite of the machine's own release: its codename, or a name such as stable or sid,
# with or without -updates. The security archive is the same with a suite NAME-security. A
# third-party repository seldom has both such a suite and main; one that has is taken only where
# apt reads it before the Debian entries. Fails, saying so, where there is no main archive.

# A suite name that stands for the machine's release, or that a Debian archive alone has.
apt_mirror_debian_suite() {  # SUITE
  case $1 in
    "$apt_mirror_codename"|stable|oldstable|oldoldstable|testing|unstable|sid) [ -n "$1" ] ;;
    *) return 1 ;;
  esac
}

apt_mirror_entry() {  # TYPES URIS SUITES COMPONENTS, each a list split by blanks
  local type_list uri_list suite_list uri='' u s
  read -ra type_list <<<"$1"
  read -ra uri_list <<<"$2"
  read -ra suite_list <<<"$3"
  [[ " ${type_list[*]} " == *" deb "* ]] || return 0
  [[ " $4 " == *[[:space:]]main[[:space:]]* ]] || return 0
  # What debootstrap can fetch from; the first of several is the one apt tries first.
  for u in "${uri_list[@]}"; do
    case $u in http://*|https://*|ftp://*|file:/*) uri=$u; break ;; esac
  done
  [ -n "$uri" ] || return 0
  for s in "${suite_list[@]}"; do
    if [ -z "$apt_mirror_main" ] && apt_mirror_debian_suite "${s%-updates}"; then
      apt_mirror_main=$uri
    fi
    if [ -z "$apt_mirror_security" ] && [[ $s == *-security ]] \
        && apt_mirror_debian_suite "${s%-security}"; then
      apt_mirror_security=$uri
    fi
  done
}

apt_mirror_one_line() {  # FILE: "deb [options] URI SUITE COMPONENT..." a line
  local line words
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    line=${line%%#*}
    read -ra words <<<"$line"
    [ "${words[0]:-}" = deb ] || continue
    line=${line#*deb}
    if [[ $line =~ ^[[:space:]]*\[ ]]; then
      line=${line#*]}
    fi
    read -ra words <<<"$line"
    [ "${#words[@]}" -ge 2 ] || continue
    apt_mirror_entry deb "${words[0]}" "${words[1]}" "${words[*]:2}"
  done < "$1"
}

apt_mirror_deb822() {  # FILE: stanzas of fields, split by blank lines
  local line field='' value types='' uris='' suites='' components='' enabled=''
  while :; do
    line=
    IFS= read -r line || [ -n "$line" ] || line=$'\n'  # the end of the file ends a stanza
    line=${line%$'\r'}
    if [[ $line =~ ^[[:space:]]*$ ]]; then
      case ${enabled,,} in
        no|false|off|without|disable) ;;
        *) apt_mirror_entry "$types" "$uris" "$suites" "$components" ;;
      esac
      [ "$line" != $'\n' ] || return 0
      field='' types='' uris='' suites='' components='' enabled=''
      continue
    fi
    [[ $line =~ ^[[:space:]]*# ]] && continue
    if [[ $line =~ ^[[:space:]] ]]; then
      value=$line  # a field's value goes on over lines that begin with a blank
    elif [[ $line =~ ^([^:[:space:]]+):(.*)$ ]]; then
      field=${BASH_REMATCH[1],,}
      value=${BASH_REMATCH[2]}
    else
      continue
    fi
    case $field in
      types) types+=" $value" ;;
      uris) uris+=" $value" ;;
      suites) suites+=" $value" ;;
      components) components+=" $value" ;;
      enabled) enabled=${value//[[:space:]]/} ;;
    esac
  done < "$1"
}

apt_mirror() {  # [APT_DIR [OS_RELEASE]]
  local apt=${1:-/etc/apt} os_release=${2:-/etc/os-release} line f name
  local apt_mirror_codename='' apt_mirror_main='' apt_mirror_security=''
  if [ -r "$os_release" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      case $line in
        VERSION_CODENAME=*) line=${line#*=}; apt_mirror_codename=${line//[\"\']/} ;;
      esac
    done < "$os_release"
  fi
  # apt reads sources.list, then the files of sources.list.d in order of name; it leaves out any
  # name with other characters or another ending, such as foo.list.disabled or foo.list~.
  for f in "$apt/sources.list" "$apt"/sources.list.d/*; do
    if [ ! -f "$f" ] || [ ! -r "$f" ]; then continue; fi
    name=${f##*/}
    if [ "$f" = "$apt/sources.list" ] || [[ $name =~ ^[A-Za-z0-9_.-]+\.list$ ]]; then
      apt_mirror_one_line "$f"
    elif [[ $name =~ ^[A-Za-z0-9_.-]+\.sources$ ]]; then
      apt_mirror_deb822 "$f"
    fi
  done
  if [ -z "$apt_mirror_main" ]; then
    echo "no Debian archive of release ${apt_mirror_codename:-(unknown)} among the apt sources" \
      "in $apt; name one with VANTORIX_DEBIAN_MIRROR=URI" >&2
    return 1
  fi
  echo "$apt_mirror_main"
  [ -z "$apt_mirror_security" ] || echo "$apt_mirror_security"
}
