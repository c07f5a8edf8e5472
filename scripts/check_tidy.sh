#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) in parallel over the sources of a configured build and fails on
# any finding in them: check_tidy.sh [build dir] [folders]. The defaults are build/release, whose
# compile_commands.json it reads, and the program, tool and benchmark folders. The tests, three times
# as slow to check for their GoogleTest headers, are checked on request:
#   scripts/check_tidy.sh build/release 'base|app|spectrum|media|tools|bench|tests'
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
folders=${2:-base|app|spectrum|media|tools|bench}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "check_tidy: no $build/compile_commands.json; build first (scripts/build.sh release)" >&2
  exit 2
fi
log=$(mktemp)
commands=$(mktemp -d)
trap 'rm -rf "$log" "$commands"' EXIT
# clang knows no GCC-only optimisation flags (the finder's vectoriser cost model): the
# commands are checked without them.
sed 's/ -fvect-cost-model=[a-z-]*//g' "$build/compile_commands.json" >"$commands/compile_commands.json"
status=0
run-clang-tidy -p "$commands" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -quiet "$top/($folders)/" >"$log" 2>&1 || status=$?
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)
if ((status != 0)) || [[ -n "$findings" ]]; then
  echo "check_tidy: clang-tidy reports:" >&2
  if [[ -n "$findings" ]]; then echo "$findings" >&2; else sed 's/\x1b\[[0-9;]*m//g' "$log" | tail -n 40 >&2; fi
  exit 1
fi
echo "check_tidy: no findings under $folders"
