#!/usr/bin/env bash
# Builds the loader's libFuzzer target with clang and the sanitizers in build/fuzz, then runs it
# over the seed corpus for a fixed number of inputs from a fixed seed, so that the fuzz build
# cannot rot unnoticed and a run is the same every time: check_fuzz.sh [runs, default 20000]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
dir="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSUREL_SANITIZE=ON \
  -DTAMSUREL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target tamsurel_load_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/tests/fuzz/corpus/* "$work/"
LSAN_OPTIONS=suppressions="$top/tests/fuzz/lsan.supp" "$dir/tests/fuzz/tamsurel_load_fuzzer" -seed=1 \
  -runs="$runs" -timeout=10 -max_len=16384 -dict="$top/tests/fuzz/load.dict" -artifact_prefix="$work/" \
  "$work" 2>"$work/fuzz.log" || { tail -n 60 "$work/fuzz.log" >&2; exit 1; }
echo "check_fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/fuzz.log" || echo "$runs runs")"
