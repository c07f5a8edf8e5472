#!/usr/bin/env bash
# Runs a command where /usr shows only what the named installed packages bring (with what they
# depend on and recommend) and the base system (Essential and required packages): in a private
# mount namespace, /usr is overlaid with whiteouts for every file of every other installed
# package, and for everything under /usr/local. Needs root; exits with the command's status.
#
#   with_packages_only.sh PACKAGE... -- COMMAND [ARGUMENT]...
set -euo pipefail
fail() {
  echo "with_packages_only.sh: $*" >&2
  exit 2
}
[[ $(id -u) -eq 0 ]] || fail "needs root, for a mount namespace of its own"
wanted=()
while (($#)) && [[ $1 != -- ]]; do
  wanted+=("$1")
  shift
done
(($# >= 2 && ${#wanted[@]})) || fail "usage: with_packages_only.sh PACKAGE... -- COMMAND [ARGUMENT]..."
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The installed packages that `$@` bring, themselves included, by name.
package_closure() {
  apt-cache depends --recurse --installed --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" | grep -E '^[a-z0-9]' | sed 's/:.*//' | LC_ALL=C sort -u
}
# The paths of the packages named on stdin as they stand on a merged /usr (some own none).
package_paths() {
  { xargs -r dpkg-query -L 2>/dev/null || true; } | sed -E 's#^/(bin|sbin|lib|lib32|lib64|libx32)/#/usr/\1/#' |
    LC_ALL=C sort -u
}
mapfile -t base < <(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' | awk '$2 == "yes" || $3 == "required" {print $1}')
package_closure "${wanted[@]}" "${base[@]}" >"$work/kept"
dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | LC_ALL=C sort -u >"$work/installed"
LC_ALL=C comm -23 "$work/installed" "$work/kept" >"$work/hidden"
package_paths <"$work/kept" >"$work/kept paths"
package_paths <"$work/hidden" | grep '^/usr/' | grep -v '^/usr/local/' >"$work/hidden paths"

# What to white out: each path that only hidden packages own, by itself or by the highest
# directory that only they own; and every entry of /usr/local, which no package owns.
LC_ALL=C comm -23 "$work/hidden paths" "$work/kept paths" |
  xargs -r -d '\n' sh -c 'find "$@" -maxdepth 0 -printf "%y %p\n" 2>/dev/null || true' _ |
  LC_ALL=C sort -k2 | awk '{
    type = $1; path = substr($0, 3); n = split(path, parts, "/"); above = ""
    for (i = 2; i < n; i++) { above = above "/" parts[i]; if (above in covered) next }
    print path; if (type == "d") covered[path] = 1
  }' >"$work/whiteouts"
find /usr/local -mindepth 1 -maxdepth 1 >>"$work/whiteouts"
echo "with_packages_only: $(wc -l <"$work/kept") packages seen, $(wc -l <"$work/hidden") hidden" \
  "($(wc -l <"$work/whiteouts") whiteouts)" >&2

# shellcheck disable=SC2016 # expanded by the inner shell
unshare -m --propagation private bash -euo pipefail -c '
  layer=$1/layer
  shift
  mkdir "$layer"
  mount -t tmpfs tmpfs "$layer"
  mkdir "$layer/upper" "$layer/work"
  python3 -c "
import os, stat, sys
upper = sys.argv[1]
for line in sys.stdin:
    path = upper + line.rstrip(\"\\n\")[len(\"/usr\"):]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mknod(path, stat.S_IFCHR, 0)
" "$layer/upper" <"$(dirname "$layer")/whiteouts"
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$layer/upper,workdir=$layer/work" /usr
  exec "$@"
' _ "$work" "$@"
