#!/usr/bin/env bash
# Runs the SDL backend's window test in a throw-away Xvfb server larger than the window, and
# fails if the test was skipped instead of run: xvfb_drop_prompt.sh <tamsurel_sdl_tests>
set -euo pipefail
tests=$1
# The X11 and D-Bus client libraries keep allocations until exit; leaks of our own are
# checked by the same backend's tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
output=$(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 60 \
  xvfb-run -a -s "-screen 0 2560x1440x24" "$tests" --gtest_filter='SdlXvfb.*' 2>&1) || { echo "$output"; exit 1; }
echo "$output"
grep -q '\[  PASSED  \] 1 test' <<<"$output"
