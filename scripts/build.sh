#!/usr/bin/env bash
# Configures and builds one build type: build.sh release|asan|run|package [targets...]; as many jobs as
# CMAKE_BUILD_PARALLEL_LEVEL says, else one per core. `run` is what running needs alone (the
# player and tamsurel-loop, Release, with no test or benchmark, so none of their packages);
# `package` the same with the icon's PNGs and the .deb's dependencies named (scripts/package.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DTAMSUREL_SANITIZE=ON) ;;
  run)     args=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF) ;;
  package) args=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTAMSUREL_PACKAGE=ON) ;;
  *) echo "build.sh: unknown build type $kind" >&2; exit 2 ;;
esac
dir="$top/build/$kind"
cmake -S "$top" -B "$dir" "${args[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
