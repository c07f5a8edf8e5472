#!/usr/bin/env bash
# Proves the run command on the run packages alone: where /usr shows only what the run list and
# the base system bring (scripts/with_packages_only.sh), scripts/run.sh builds a fresh copy of
# the tree and starts the player with no display, which must end with its own start-up message
# and exit status 255. Fails when the run path needs anything outside the run list. Needs root.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
tar -C "$top" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
mapfile -t run < <(grep -Ev '^(#|$)' "$top/scripts/packages-run.txt")
status=0
"$top/scripts/with_packages_only.sh" "${run[@]}" -- env -i PATH=/usr/sbin:/usr/bin HOME="$work" LANG=C.UTF-8 \
  CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" SDL_AUDIODRIVER=dummy \
  timeout 900 "$work/src/scripts/run.sh" >"$work/run.log" 2>&1 </dev/null || status=$?
message='Tamsurel: cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY is not set)'
if [[ $status -ne 255 ]] || ! grep -qxF "$message" "$work/run.log"; then
  tail -n 30 "$work/run.log" >&2
  echo "check_run_packages.sh: the run command on the run packages alone ended with status $status," \
    "not with 255 and \"$message\"" >&2
  exit 1
fi
echo "check_run_packages: the run command built and started the player on the run packages alone"
