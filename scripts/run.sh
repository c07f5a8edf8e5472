#!/usr/bin/env bash
# Sets up, builds the player and tamsurel-loop (Release, no tests) in build/run and starts the
# player in the current directory, where it looks for "spectrum loop time.csv"; its arguments go
# to the player (files to open).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh" packages-run.txt
"$here/build.sh" run
exec "$here/../build/run/tamsurel" "$@"
