#!/usr/bin/env bash
# Runs the SDL backend's window test in a throw-away Xvfb server larger than the window, and
# fails if the test was skipped instead of run: xvfb_drop_prompt.sh <tamsurel_sdl_tests>
set -uo pipefail
tests=$1
# The X11 and D-Bus client libraries keep allocations until exit; leaks of our own are
# checked by the same backend's tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Parallel runs can race for a display number: start each try at a random one, and try again
# when the server, not the test, failed.
for attempt in 1 2 3; do
  output=$(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 60 \
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 2560x1440x24" \
    "$tests" --gtest_filter='SdlXvfb.*' 2>&1)
  status=$?
  grep -q '^\[==========\] Running' <<<"$output" && break
  echo "xvfb_drop_prompt: no X server on attempt $attempt" >&2
done
echo "$output"
[[ $status -eq 0 ]] && grep -q '\[  PASSED  \] 1 test' <<<"$output"
