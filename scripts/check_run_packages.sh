#!/usr/bin/env bash
# Proves the run command on the run packages alone. In a private mount namespace, /usr is
# overlaid with whiteouts for every file of the installed packages that neither the run list
# (with what it depends on and recommends) nor the base system (Essential and required
# packages) brings, and for everything under /usr/local; there scripts/run.sh builds a fresh
# copy of the tree and starts the player with no display, which must end with its own start-up
# message and exit status 255. Fails when the run path needs anything outside the run list.
# Needs root: check_run_packages.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fail() {
  echo "check_run_packages.sh: $*" >&2
  exit 1
}
[[ $(id -u) -eq 0 ]] || fail "needs root, for a mount namespace of its own"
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
mapfile -t run < <(grep -Ev '^(#|$)' "$top/scripts/packages-run.txt")
package_closure "${run[@]}" "${base[@]}" >"$work/kept"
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
echo "check_run_packages: $(wc -l <"$work/hidden") packages hidden ($(wc -l <"$work/whiteouts") whiteouts)," \
  "$(wc -l <"$work/kept") kept"

mkdir "$work/src"
tar -C "$top" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
# shellcheck disable=SC2016 # expanded by the inner shell
unshare -m --propagation private bash -euo pipefail -c '
  work=$1
  mkdir "$work/layer"
  mount -t tmpfs tmpfs "$work/layer"
  mkdir "$work/layer/upper" "$work/layer/work"
  python3 -c "
import os, stat, sys
upper = sys.argv[1]
for line in sys.stdin:
    path = upper + line.rstrip(\"\\n\")[len(\"/usr\"):]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mknod(path, stat.S_IFCHR, 0)
" "$work/layer/upper" <"$work/whiteouts"
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/layer/upper,workdir=$work/layer/work" /usr
  cd "$work"
  set +e
  env -i PATH=/usr/sbin:/usr/bin HOME="$work" LANG=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" \
    SDL_AUDIODRIVER=dummy timeout 900 "$work/src/scripts/run.sh" >"$work/run.log" 2>&1 </dev/null
  echo $? >"$work/status"
' _ "$work"

status=$(cat "$work/status")
message='Tamsurel: cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY is not set)'
if [[ $status -ne 255 ]] || ! grep -qxF "$message" "$work/run.log"; then
  tail -n 30 "$work/run.log" >&2
  fail "the run command on the run packages alone ended with status $status, not with 255 and \"$message\""
fi
echo "check_run_packages: the run command built and started the player on the run packages alone"
