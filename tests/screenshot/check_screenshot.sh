#!/usr/bin/env bash
# Renders the playing screen again and compares it pixel by pixel with the committed picture.
#   check_screenshot.sh RENDERER COMMITTED.png [--update]
set -euo pipefail
renderer=$1 committed=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$renderer" "$tmp/playing.ppm"
convert "$tmp/playing.ppm" "$tmp/playing.png"
if [[ ${3:-} == --update ]]; then
  cp "$tmp/playing.png" "$committed"
  exit 0
fi
differing=$(compare -metric AE "$tmp/playing.png" "$committed" null: 2>&1 || true)
if [[ "$differing" != 0 ]]; then
  echo "the playing screen differs from $committed in $differing pixels; regenerate it with" >&2
  echo "  $0 $renderer $committed --update" >&2
  exit 1
fi
