# Sourced by the test scripts: the one way they start an X server (Xvfb with Mesa).
#
#   start_x_display [LOG] [FIRST] [SCREEN]
#     Starts Xvfb on the lowest free display number from FIRST (default 0) with one screen of
#     SCREEN (default 1024x768x24) and returns once a client has connected to it; sets
#     x_display_number and x_display_pid (a child of the calling shell). Xvfb's output goes to
#     LOG, or to a file that is gone once the call returns.
#   stop_x_display PID
#
# The server holds its number by its lock file /tmp/.XN-lock, as X servers do, so an X server
# that starts later and picks its number by the lock files (XWayland of a KWin) leaves it alone.
# A server that picks its number by -displayfd writes no lock: a later one takes the number as
# free and can replace the path socket /tmp/.X11-unix/XN, leaving only the abstract socket, which
# no client in another network namespace (tests/netns_run.sh) sees.
#
# -noreset: by default the server resets whenever its last client leaves, and a client that
# connects during that reset fails with "could not connect to display".

# Running, not a zombie waiting to be reaped.
x_display_alive() {  # PID
  local _pid _comm state
  read -r _pid _comm state _ 2>/dev/null <"/proc/$1/stat" || return 1
  [ "$state" != Z ]
}

x_display_lock_holder() {  # NUMBER: the pid in its lock file, as the file holds it
  local holder
  read -r holder 2>/dev/null <"/tmp/.X$1-lock" || return 1
  echo "$holder"
}

# A server answers on the number, with or without its lock: one started with -displayfd holds
# none, and Xvfb would take the lock and replace that server's path socket. A path socket that
# no one answers is left over from a server that was killed; Xvfb clears it with the stale lock.
x_display_served() {  # NUMBER
  grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix && return 0
  [ -e "/tmp/.X11-unix/X$1" ] && x_display_client "$1" >/dev/null 2>&1
}

# A client in a network namespace of its own cannot see abstract sockets, so it connects through
# the path socket, as the tests under netns_run.sh do. Without namespaces, a plain client. Which
# of them is found once, not at every poll.
x_display_netns=()
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  x_display_netns=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  x_display_netns=(unshare -rn)
fi
x_display_client() {  # NUMBER
  "${x_display_netns[@]}" xdpyinfo -display ":$1"
}

# Ready: our server is alive and holds the lock before and after a client got through to :N.
# The lock is taken before the server listens, so no server that respects it answered instead.
x_display_ready() {  # NUMBER PID
  x_display_alive "$2" && [ "$(x_display_lock_holder "$1")" = "$2" ] || return 1
  x_display_client "$1" >/dev/null 2>&1 || return 1
  x_display_alive "$2" && [ "$(x_display_lock_holder "$1")" = "$2" ]
}

# What changes while a starting server gets on: its CPU time, its lock, its socket.
x_display_progress() {  # NUMBER PID
  local f
  read -ra f 2>/dev/null <"/proc/$2/stat" || true
  echo "${f[13]:-}+${f[14]:-} $(x_display_lock_holder "$1" || true)" \
    "$([ -e "/tmp/.X11-unix/X$1" ] && echo socket)"
}

start_x_display() {  # [LOG] [FIRST] [SCREEN]
  local log=${1:-} first=${2:-0} screen=${3:-1024x768x24} own_log=
  if [ -z "$log" ]; then
    log=$(mktemp /tmp/vantorix-xvfb-XXXXXX)
    own_log=$log
  fi
  # Every window of a run waits on this server, so it runs ahead of other work where that is
  # allowed (root): a busy machine then slows the tests' own processes, not all of them at once.
  local ahead=()
  [ "$(id -u)" -eq 0 ] && ahead=(nice -n -20)
  local slowdown=${VX_TEST_SLOWDOWN:-1}
  # Each number is tried once: one that is held is skipped, never taken over.
  local n pid last now stalled
  x_display_number= x_display_pid=
  for ((n = first; n < first + 256; n++)); do
    x_display_served "$n" && continue
    echo "--- Xvfb :$n" >>"$log"
    "${ahead[@]}" Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >>"$log" 2>&1 &
    pid=$!
    # Until it is ready or has ended (number held, socket taken); a server that makes no
    # progress at all for 30 s is given up, the limit counting from its last change.
    last= stalled=0
    while x_display_alive "$pid"; do
      if x_display_ready "$n" "$pid"; then
        x_display_number=$n x_display_pid=$pid
        [ -n "$own_log" ] && rm -f "$own_log"
        return 0
      fi
      now=$(x_display_progress "$n" "$pid")
      if [ "$now" != "$last" ]; then
        last=$now stalled=0
      elif ((++stalled > 300 * slowdown)); then
        kill "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.1
    done
    wait "$pid" 2>/dev/null || true
  done
  echo "could not start Xvfb on any of :$first to :$((first + 255))" >&2
  tail -n 20 "$log" >&2
  [ -n "$own_log" ] && rm -f "$own_log"
  return 1
}

# SIGTERM, then wait: the server removes its lock and socket itself. A pid that no longer names
# an Xvfb belongs to someone else by now.
stop_x_display() {  # PID
  local comm
  [ -n "${1:-}" ] || return 0
  read -r comm 2>/dev/null <"/proc/$1/comm" && [ "$comm" = Xvfb ] || return 0
  kill "$1" 2>/dev/null || return 0
  wait "$1" 2>/dev/null || true
  # Not a child of this shell: wait cannot tell when it ends.
  while x_display_alive "$1"; do sleep 0.05; done
}
