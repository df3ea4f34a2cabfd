# Sourced by the test and run scripts: one Xvfb with Mesa for everything that opens a window.
# -noreset: by default the server resets whenever its last client leaves, and a test that
# connects during that reset fails with "could not connect to display".
start_test_display() {
  if [ -n "${VANTORIX_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return; fi
  # The server picks a free display number itself and writes it once it accepts clients, so no
  # number that other work on this machine may hold is guessed. The read ends when the number
  # comes or the server has ended.
  local fifo display
  fifo=$(mktemp -u /tmp/vantorix-xvfb-XXXXXX)
  mkfifo "$fifo"
  # Every window of the run waits on this server, so it runs ahead of other work where that is
  # allowed (root): a busy machine then slows the tests' own processes, not all of them at once.
  local ahead=()
  [ "$(id -u)" -eq 0 ] && ahead=(nice -n -20)
  "${ahead[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" \
    > "$fifo.log" 2>&1 &
  TEST_DISPLAY_PID=$!
  read -r display <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "could not start Xvfb" >&2
    cat "$fifo.log" >&2
    return 1
  fi
  export DISPLAY=":$display"
}

stop_test_display() {
  [ -n "${TEST_DISPLAY_PID:-}" ] && kill "$TEST_DISPLAY_PID" 2>/dev/null || true
}
