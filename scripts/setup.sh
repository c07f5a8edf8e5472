#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are missing; does nothing when all are
# there: setup.sh packages-run.txt [packages-test.txt]. A list is a file under scripts/ (or a
# path), one package a line, # for comments.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if (($# == 0)); then
  echo "setup.sh: name the package lists to install, e.g. setup.sh packages-run.txt" >&2
  exit 2
fi
missing=()
for list in "$@"; do
  [[ -f "$list" ]] || list="$here/$list"
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done <"$list"
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
