#!/usr/bin/env bash
# Starts the player on an X display that no server holds: it must say which display it could
# not open, with SDL's reason, and exit with 255: no_display_test.sh <tamsurel>
set -uo pipefail
binary=$1
number=99
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
# The player ends at once; SDL's and the X libraries' allocations kept until exit are not ours.
output=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$number" SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 20 "$binary" 2>&1 </dev/null)
status=$?
echo "$output"
echo "exit status $status"
[[ $status -eq 255 ]] || { echo "no_display_test: expected exit status 255" >&2; exit 1; }
grep -q "^Tamsurel: cannot open a window: cannot open the X display \":$number\" (.\+)$" <<<"$output" || {
  echo "no_display_test: no line naming the display :$number and a reason" >&2
  exit 1
}
