#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ source of the project is not formatted as
# .clang-format says, by the clang-format 14 of Debian 12 (other versions may wrap lines
# differently). To fix: clang-format -i <file>...
# Fails too, naming the file and line, on an include of ours by a relative path ("../x.h",
# "store/internal/x.h" from spectrum/): a quoted include resolves beside the including file
# before the include roots, so such a path would reach past a library's published headers.
# Ours are named from the top of the tree, or by their bare name beside the includer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
folders=(base app spectrum media tools tests bench)
sources() { find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0; }
tops=$(IFS='|'; echo "${folders[*]}")
relative=$(sources | xargs -0 awk -v tops="$tops" '
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    if (path ~ /(^|\/)\.\.?\// || (path ~ /\// && path !~ "^(" tops ")/"))
      printf "  %s:%d: #include \"%s\"\n", FILENAME, FNR, path
  }')
if [[ -n "$relative" ]]; then
  echo "check_format: includes by a relative path (name the header from the top of the tree):" >&2
  echo "$relative" >&2
  exit 1
fi
report=$(sources | xargs -0 -P "$(nproc)" -n 8 clang-format --dry-run --Werror 2>&1) && exit_code=0 || exit_code=$?
if ((exit_code != 0)); then
  echo "check_format: not formatted as .clang-format says (clang-format -i to fix):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2 || echo "$report" >&2
  exit 1
fi
echo "check_format: $(sources | tr -cd '\0' | wc -c) files formatted"
