# Sourced by the test scripts: one Xvfb with Mesa for everything that opens a window.
source "$(dirname "${BASH_SOURCE[0]}")/x-display.sh"

start_test_display() {  # [LOG]: Xvfb's output, kept nowhere without it
  if [ -n "${VANTORIX_KEEP_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then return; fi
  start_x_display "${1:-}" || return 1
  TEST_DISPLAY_PID=$x_display_pid
  export DISPLAY=":$x_display_number"
}

stop_test_display() {
  stop_x_display "${TEST_DISPLAY_PID:-}"
  TEST_DISPLAY_PID=
}
