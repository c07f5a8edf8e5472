#!/usr/bin/env bash
# Runs the SDL backend's window test in a throw-away Xvfb server larger than the window, and
# fails if the test was skipped instead of run: xvfb_drop_prompt.sh <tamsurel_sdl_tests>
set -euo pipefail
tests=$1
output=$(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 60 \
  xvfb-run -a -s "-screen 0 2560x1440x24" "$tests" --gtest_filter='SdlXvfb.*' 2>&1) || { echo "$output"; exit 1; }
echo "$output"
grep -q '\[  PASSED  \] 1 test' <<<"$output"
