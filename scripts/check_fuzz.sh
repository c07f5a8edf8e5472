#!/usr/bin/env bash
# Builds the libFuzzer targets (the loader's, the RIFF chunk walk's, the loop tool's tag
# readers' and the loop file's) with clang and the sanitizers in build/fuzz, then runs each over the seed corpus for
# a fixed number of inputs from a fixed seed, so that the fuzz build cannot rot unnoticed and a
# run is the same every time:
# check_fuzz.sh [runs per target, default 20000]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
dir="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSUREL_SANITIZE=ON \
  -DTAMSUREL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tamsurel_load_fuzzer \
  tamsurel_riff_chunks_fuzzer tamsurel_loop_tags_fuzzer tamsurel_loop_file_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in load riff_chunks loop_tags loop_file; do
  mkdir -p "$work/$name"
  cp "$top"/tests/fuzz/corpus/* "$work/$name/"
  LSAN_OPTIONS=suppressions="$top/tests/fuzz/lsan.supp" "$dir/tests/fuzz/tamsurel_${name}_fuzzer" -seed=1 \
    -runs="$runs" -timeout=10 -max_len=16384 -dict="$top/tests/fuzz/$name.dict" \
    -artifact_prefix="$work/$name-" "$work/$name" 2>"$work/$name.log" || { tail -n 60 "$work/$name.log" >&2; exit 1; }
  echo "check_fuzz: tamsurel_${name}_fuzzer: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log" || echo "$runs runs")"
done
