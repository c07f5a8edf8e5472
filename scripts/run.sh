#!/usr/bin/env bash
# Sets up, builds the player (Release) and starts it in the current directory,
# where it looks for "spectrum loop time.csv"; its arguments go to the player (files to open).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh" packages-run.txt
"$here/build.sh" release tamsurel
exec "$here/../build/release/tamsurel" "$@"
