#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the binary, the desktop entry, the
# icon and the manual page land where a Linux desktop looks for them, that the entry is valid
# and hands the player the files it is opened with, and that the manual names what --help does.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/tamsurel"
test -x "$prefix/bin/tamsurel-loop"
entry="$prefix/share/applications/tamsurel.desktop"
test -f "$entry"
grep -qx 'Categories=AudioVideo;Audio;' "$entry"
grep -qx 'Exec=tamsurel %F' "$entry"
types=$(grep '^MimeType=' "$entry")
for type in audio/x-wav audio/wav audio/ogg audio/x-vorbis+ogg audio/opus audio/mpeg audio/flac audio/aac \
            audio/mp4 audio/x-aiff; do
  [[ "$types" == *"=$type;"* || "$types" == *";$type;"* ]] || { echo "no $type in $types" >&2; exit 1; }
done
desktop-file-validate "$entry"
test -f "$prefix/share/icons/hicolor/scalable/apps/tamsurel.svg"

manual="$prefix/share/man/man1/tamsurel.1"
test -f "$manual"
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
  [[ -z "$warnings" ]] || { echo "$warnings" >&2; exit 1; }
fi
help=$("$prefix/bin/tamsurel" --help)
for option in $(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE -- '--?[a-z-]*'); do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$manual" || { echo "manual lacks $option" >&2; exit 1; }
done
for code in $(sed -n '/^Exit status:/,$p' <<<"$help" | grep -oE '^  [0-9]+'); do
  grep -qx ".B $code" "$manual" || { echo "manual lacks exit status $code" >&2; exit 1; }
done
grep -qF 'spectrum loop time.csv' "$manual"
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
