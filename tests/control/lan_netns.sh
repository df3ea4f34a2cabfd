#!/usr/bin/env bash
# Two machines for LAN tests: network namespaces vxa<ID> and vxb<ID> joined by a veth pair on
# link-local addresses, each with its own dbus-daemon and avahi-daemon (host names pc-a, pc-b).
# Every command inside a namespace sees a private /run, avahi services folder and nsswitch.conf,
# so the daemons of the two machines and of the host never meet.
#
#   lan_netns.sh up ID DIR        create both machines, state under DIR
#   lan_netns.sh exec ID DIR a|b CMD...   run CMD on machine a or b
#   lan_netns.sh down ID DIR      stop the daemons and remove the namespaces
set -euo pipefail
[ -n "${LAN_TRACE:-}" ] && set -x

cmd=$1 id=$2 dir=$3
shift 3

ns() { echo "vx$1$id"; }
addr() { [ "$1" = a ] && echo 169.254.213.1 || echo 169.254.213.2; }

in_ns() {
    local m=$1
    shift
    local root=$dir/$m
    # A mount that fails must stop the command: it would see the host's daemons and files.
    exec ip netns exec "$(ns "$m")" /bin/sh -c '
        set -e
        root=$1; shift
        mount --bind "$root/run" /run
        mount --bind "$root/services" /etc/avahi/services
        mount --bind "$root/nsswitch.conf" /etc/nsswitch.conf
        exec "$@"' sh "$root" "$@"
}

machine_up() {
    local m=$1 root=$dir/$1 iface
    iface="$(ns "$m")e"
    mkdir -p "$root/run/dbus" "$root/run/avahi-daemon" "$root/services"
    echo 'hosts: files mdns4_minimal [NOTFOUND=return] dns' >"$root/nsswitch.conf"
    cat >"$root/dbus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    cat >"$root/avahi.conf" <<CONF
[server]
host-name=pc-$m
use-ipv4=yes
use-ipv6=no
allow-interfaces=$iface
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=yes
publish-addresses=yes
CONF
    ip -n "$(ns "$m")" addr add "$(addr "$m")/24" dev "$iface"
    ip -n "$(ns "$m")" link set lo up
    ip -n "$(ns "$m")" link set "$iface" up multicast on
    # The bus prints its address once it listens; its socket file is there a moment before.
    : >"$root/dbus.address"
    in_ns "$m" dbus-daemon --config-file="$root/dbus.conf" --nofork --nopidfile --print-address=3 \
        3>"$root/dbus.address" >"$root/dbus.log" 2>&1 &
    echo $! >"$root/dbus.pid"
    daemon_wait "$m" dbus "$root/dbus.address" . || return 1
    in_ns "$m" avahi-daemon -f "$root/avahi.conf" --no-drop-root --no-chroot --no-rlimits \
        >"$root/avahi.log" 2>&1 &
    echo $! >"$root/avahi.pid"
}

# Waits until the daemon's file holds a line matching PATTERN: what it says once it serves.
# Up to 30 s: a busy machine can keep a starting daemon waiting for seconds.
daemon_wait() {  # MACHINE DAEMON FILE PATTERN
    local root=$dir/$1 pid
    pid=$(cat "$root/$2.pid")
    for _ in $(seq 600); do
        grep -qs -- "$4" "$3" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "$2-daemon of machine $1 did not start" >&2
    cat "$root/$2.log" >&2
    return 1
}

# Avahi serves its clients once its host name is established, which it says in its log.
machine_wait() {
    daemon_wait "$1" avahi "$dir/$1/avahi.log" '^Server startup complete\.'
}

# Sends SIGNAL to the daemons of the given pid files, then waits until each has quit.
stop() {
    local signal=$1 f pids=()
    shift
    for f in "$@"; do
        [ -f "$f" ] || continue
        local pid
        pid=$(cat "$f")
        rm -f "$f"
        # A daemon that has died left its number free for any other process. One caught while
        # still starting is the namespace's ip or sh, about to become the daemon.
        case $(cat "/proc/$pid/comm" 2>/dev/null) in
          dbus-daemon|avahi-daemon|ip|sh) ;;
          *) continue ;;
        esac
        pids+=("$pid")
        kill "-$signal" "$pid" 2>/dev/null || true
    done
    # A killed process is gone for the network at once; its exit can lag by seconds.
    [ "$signal" = KILL ] && return 0
    local pid
    for pid in "${pids[@]}"; do
        # Gone, or a zombie that nobody reaps once the daemon has quit.
        for _ in $(seq 100); do
            grep -qs '^State:[[:space:]]*[^Z]' "/proc/$pid/status" || break
            sleep 0.05
        done
    done
}

case $cmd in
up)
    mkdir -p "$dir"
    ip netns add "$(ns a)"
    ip netns add "$(ns b)"
    ip link add "$(ns a)e" type veth peer name "$(ns b)e"
    ip link set "$(ns a)e" netns "$(ns a)"
    ip link set "$(ns b)e" netns "$(ns b)"
    machine_up a
    machine_up b
    machine_wait a
    machine_wait b
    ;;
exec)
    m=$1
    shift
    in_ns "$m" "$@"
    ;;
down)
    # Avahi says goodbye on SIGTERM (about 2 s); the buses have nothing to say.
    stop TERM "$dir/a/avahi.pid" "$dir/b/avahi.pid"
    stop KILL "$dir/a/dbus.pid" "$dir/b/dbus.pid"
    for m in a b; do ip netns del "$(ns "$m")" 2>/dev/null || true; done
    ;;
*)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
