#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ source of the project is not formatted as
# .clang-format says, by the clang-format 14 of Debian 12 (other versions may wrap lines
# differently). To fix: clang-format -i <file>...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
sources() { find base app spectrum media tools tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0; }
report=$(sources | xargs -0 -P "$(nproc)" -n 8 clang-format --dry-run --Werror 2>&1) && exit_code=0 || exit_code=$?
if ((exit_code != 0)); then
  echo "check_format: not formatted as .clang-format says (clang-format -i to fix):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2 || echo "$report" >&2
  exit 1
fi
echo "check_format: $(sources | tr -cd '\0' | wc -c) files formatted"
