#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the binary, the desktop entry, the
# icon and the manual page land where a Linux desktop looks for them, that the entry is valid
# and hands the player the files it is opened with, and that each manual page names what its
# program's --help does.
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
desktop-file-validate "$entry"
test -f "$prefix/share/icons/hicolor/scalable/apps/tamsurel.svg"
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
grep -qF '<launchable type="desktop-id">tamsurel.desktop</launchable>' "${metainfo[0]}"

# The lines of section $2 ("Options:" and the like) of a usage text, up to the next blank line.
usage_section() { sed -n "/^$2\$/,/^\$/p" <<<"$1" | sed '1d;/^$/d'; }
# The lines of section $2 (".SH OPTIONS" and the like) of a manual page, up to the next one.
manual_section() { sed -n "/^\.SH $2\$/,/^\.SH /p" "$1" | sed '1d;$d'; }
# The first column of a usage section: what is listed, without what is said of it.
usage_column() { sed -E 's/^ +//; s/  .*//'; }
# The heading lines of the items (.TP) of a manual page's section.
manual_items() { manual_section "$1" "$2" | sed -n '/^\.TP$/{n;p}'; }
fail() { echo "$*" >&2; exit 1; }

# The manual page $1 of the installed binary $2 names every option, command and exit status
# that its --help lists, and lists none that --help does not.
check_manual() {
  local manual=$1 binary=$2 help warnings
  test -f "$manual"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
    [[ -z "$warnings" ]] || fail "$warnings"
  fi
  help=$("$binary" --help) || fail "$binary --help failed"
  local options commands codes
  options=$(usage_section "$help" 'Options:' | usage_column | grep -oE -- '--?[a-z-]*' | sort -u)
  commands=$(usage_section "$help" 'Commands:' | usage_column | awk '{print $1}' | sort -u)
  codes=$(usage_section "$help" 'Exit status:' | usage_column | sort -u)
  [[ -n "$options" && -n "$codes" ]] || fail "$binary --help lists no options or no exit status"
  [[ "$(manual_items "$manual" OPTIONS | grep -oE '\\-(\\-)?[a-z-]*' | sed 's/\\//g' | sort -u)" == "$options" ]] ||
    fail "$manual: the options differ from those of --help: $(tr '\n' ' ' <<<"$options")"
  [[ "$(manual_items "$manual" COMMANDS | awk '{print $2}' | sort -u)" == "$commands" ]] ||
    fail "$manual: the commands differ from those of --help: $(tr '\n' ' ' <<<"$commands")"
  [[ "$(manual_items "$manual" 'EXIT STATUS' | awk '{print $2}' | sort -u)" == "$codes" ]] ||
    fail "$manual: the exit statuses differ from those of --help: $(tr '\n' ' ' <<<"$codes")"
  }
check_manual "$prefix/share/man/man1/tamsurel.1" "$prefix/bin/tamsurel"
check_manual "$prefix/share/man/man1/tamsurel-loop.1" "$prefix/bin/tamsurel-loop"
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
