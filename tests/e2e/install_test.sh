#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the binary, the desktop entry and
# the icon land where a Linux desktop looks for them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/tamsurel"
entry="$prefix/share/applications/tamsurel.desktop"
test -f "$entry"
grep -qx 'Categories=AudioVideo;Audio;' "$entry"
grep -qx 'Exec=tamsurel' "$entry"
test -f "$prefix/share/icons/hicolor/scalable/apps/tamsurel.svg"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
