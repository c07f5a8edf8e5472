#!/usr/bin/env bash
# Makes the Debian package, installs it with apt-get as a user would, and checks what it
# installed: both programs answer --version with the package's version, the desktop entry and
# the metainfo validate, the icons and manual pages are in place, and the player, on the
# package's dependencies alone (scripts/with_packages_only.sh), starts on an X display and
# keeps running. Then it removes the package and fails when any file of it is left behind.
# Needs root; one run at a time on a machine (a lock), since the package is installed system-wide.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "check_package.sh: $*" >&2
  exit 1
}
[[ $(id -u) -eq 0 ]] || fail "needs root, to install the package"
deb=$("$here/package.sh" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)

exec 9>/run/lock/tamsurel-check-package.lock
flock 9
dpkg-query -W -f='${Status}' tamsurel 2>/dev/null | grep -q 'install ok installed' &&
  fail "tamsurel is installed already; its files cannot be told from the package's (dpkg -r tamsurel first)"

# shellcheck source=scripts/xvfb_session.sh
source "$here/xvfb_session.sh"
# The paths named on stdin that are there.
existing_paths() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  xargs -d '\n' sh -c 'for p; do [ -e "$p" ] || [ -L "$p" ] && echo "$p"; done; true' _
}
# Every path of the package, and those of them that were there before it.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed -E 's#^\./#/#; s#(.)/$#\1#' | grep -vx '/' | sort >"$work/paths"
existing_paths <"$work/paths" >"$work/before"
# dpkg -r through apt-get, which waits while another install holds dpkg's lock.
remove_package() { apt-get -o DPkg::Lock::Timeout=600 remove -y -qq tamsurel; }
trap 'remove_package >/dev/null 2>&1 || true; cleanup' EXIT
apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install $deb failed"
}

[[ $(/usr/bin/tamsurel --version) == "tamsurel $version" ]] || fail "tamsurel --version does not say $version"
[[ $(/usr/bin/tamsurel-loop --version) == "tamsurel-loop $version" ]] || fail "tamsurel-loop --version does not say $version"
desktop-file-validate /usr/share/applications/tamsurel.desktop
metainfo=$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' "$work/paths") || fail "the package has no metainfo"
appstreamcli validate --no-net "$metainfo"
release=$(grep -oE '<release version="[^"]+"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[[ $release == "$version" ]] || fail "the metainfo's latest release is $release, the package's version $version"
test -f /usr/share/icons/hicolor/scalable/apps/tamsurel.svg
for size in 48 128 256; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/tamsurel.png
  [[ $(identify -format '%w %h' "$png") == "$size $size" ]] || fail "$png is not $size x $size"
done
test -f /usr/share/man/man1/tamsurel.1 && test -f /usr/share/man/man1/tamsurel-loop.1
depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $depends == *fonts-ipafont-gothic* && $depends == *libsdl2-2.0-0* ]] || fail "Depends lacks the font or SDL: $depends"
[[ $recommends == *libavformat* && $recommends == *libavcodec* && $recommends == *libswresample* &&
  $recommends == *libavutil* ]] || fail "Recommends lacks FFmpeg's libraries: $recommends"

# The player on what the package brings: it opens the window, finds its font and stays up
# until the time-out ends it (124).
mkdir "$work/home"
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
"$here/with_packages_only.sh" tamsurel -- env -i PATH=/usr/bin HOME="$work/home" DISPLAY="$DISPLAY" \
  SDL_AUDIODRIVER=dummy sh -c 'cd "$HOME" && tamsurel-loop --version && timeout 3 tamsurel' \
  >"$work/player.log" 2>&1 || status=$?
if [[ $status -ne 124 ]] || grep -q '^Tamsurel: cannot' "$work/player.log"; then
  cat "$work/player.log" >&2
  fail "the installed player did not start on the package's dependencies alone (status $status)"
fi

remove_package >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  fail "removing tamsurel failed"
}
existing_paths <"$work/paths" >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[[ -z $left ]] || fail "dpkg -r left files of the package behind: $(tr '\n' ' ' <<<"$left")"
echo "check_package: $(basename "$deb") installed, checked and removed without a trace"
