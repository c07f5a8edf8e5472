#!/usr/bin/env bash
# Sets up, builds the player and tamsurel-loop (Release, no tests) with the icon's PNGs in
# build/package, and makes the Debian package tamsurel_<version>_<arch>.deb there with CPack;
# prints its path last. Install it with `apt-get install ./build/package/tamsurel_*.deb`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(cd "$here/.." && pwd)/build/package
"$here/setup.sh" packages-run.txt packages-package.txt
"$here/build.sh" package >/dev/null
rm -f "$dir"/tamsurel_*.deb
log=$(cd "$dir" && cpack -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
debs=("$dir"/tamsurel_*.deb)
[[ -f "${debs[0]}" ]] || { echo "package.sh: CPack made no tamsurel_*.deb in $dir" >&2; exit 1; }
echo "${debs[0]}"
