#!/usr/bin/env bash
# Sets up, checks the formatting, then builds and runs every test twice: Release, and Debug with
# AddressSanitizer and UBSan; then clang-tidy over the Release build's sources, and the fuzz
# target built with clang and run over its seed corpus; the run command's build on the run
# packages alone; and the Debian package made, installed, checked and removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh" packages-run.txt packages-test.txt
"$here/check_format.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for kind in release asan; do
  echo "== $kind build"
  "$here/build.sh" "$kind"
  ctest --test-dir "$here/../build/$kind" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300
done
echo "== clang-tidy"
"$here/check_tidy.sh" "$here/../build/release"
echo "== fuzz build"
"$here/check_fuzz.sh"
echo "== run command on the run packages alone"
sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
$sudo "$here/check_run_packages.sh"
echo "== Debian package"
$sudo "$here/check_package.sh"
