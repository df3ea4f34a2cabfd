# Sourced by the test and run scripts: one Xvfb with Mesa for everything that opens a window.
# -noreset: by default the server resets whenever its last client leaves, and a test that
# connects during that reset fails with "could not connect to display".
start_test_display() {
  if [ -n "${VANTORIX_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return; fi
  local n
  for n in $(seq 99 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset > /tmp/vantorix-xvfb-$n.log 2>&1 &
    TEST_DISPLAY_PID=$!
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return; }
      kill -0 "$TEST_DISPLAY_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$TEST_DISPLAY_PID" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_test_display() {
  [ -n "${TEST_DISPLAY_PID:-}" ] && kill "$TEST_DISPLAY_PID" 2>/dev/null || true
}
