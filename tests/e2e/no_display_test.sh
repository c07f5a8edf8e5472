#!/usr/bin/env bash
# Starts the player on an X display that no server holds, and with no display at all: it must
# say which display it could not open, with SDL's reason, in the one line it writes (no line of
# a library it tried before), and exit with 255: no_display_test.sh <tamsurel>
set -uo pipefail
binary=$1
number=99
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
failed=0

# Runs the player with the environment changes given and checks that it wrote only a line
# matching the pattern $1.
expect_one_line() {
  local pattern=$1 output status
  shift
  # The player ends at once; SDL's and the X libraries' allocations kept until exit are not ours.
  output=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$@" SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 20 "$binary" 2>&1 </dev/null)
  status=$?
  echo "$output"
  echo "exit status $status"
  [[ $status -eq 255 ]] || { echo "no_display_test: expected exit status 255" >&2; failed=1; }
  grep -qx -- "$pattern" <<<"$output" && [[ $(wc -l <<<"$output") -eq 1 ]] || {
    echo "no_display_test: not the one line $pattern" >&2
    failed=1
  }
}

expect_one_line "Tamsurel: cannot open a window: cannot open the X display \":$number\" (.\+)" DISPLAY=":$number"
# A console display (KMS) could take the window where there is one.
[[ -e /dev/dri ]] ||
  expect_one_line "Tamsurel: cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY is not set)" -u DISPLAY
exit $failed
