#!/usr/bin/env bash
# Soak run (not part of the tests): plays a sound for a while under Xvfb while rewriting
# "spectrum loop time.csv" every 100 ms with valid, invalid and half-written contents, then
# reports crashes, resident memory at the start and the end, frames presented per second,
# and the CPU the player uses beside ffplay's spectrum view playing the same file.
#
#   scripts/soak.sh [minutes] [sound file]     (default: 20 minutes, a generated 3-minute file)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-20}
"$top/scripts/setup.sh" packages-run.txt packages-test.txt
"$top/scripts/build.sh" release tamsurel tamsurel_x11_peer tamsurel_present_counter >/dev/null
build="$top/build/release"
peer="$build/tests/tamsurel_x11_peer"

source "$top/scripts/xvfb_session.sh"

sound=${2:-}
if [[ -z "$sound" ]]; then
  sound="$work/soak tone.wav"
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=220:duration=180,volume=0.5" \
    -f lavfi -i "anoisesrc=duration=180:amplitude=0.1" -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" \
    -ar 44100 -c:a pcm_s16le "$sound"
fi

export SDL_AUDIODRIVER=dummy

loopfile="$work/spectrum loop time.csv"
echo "0 1 0 0 4 0" > "$loopfile"
# Rewrites the loop file in place, the way an editor that truncates first saves it.
(
  contents=("0 1 0 0 4 0" "0 2 500 0 6 0" "0,1,0,0,4,0" "garbage" "" "0 1" "-1 -2 -3 99999999999 1 2" "0 0 0 0 0 0")
  i=0
  while true; do
    c=${contents[i % ${#contents[@]}]}
    if ((i % 3 == 0)); then
      printf '%s' "${c:0:3}" > "$loopfile"; sleep 0.01; printf '%s\n' "$c" > "$loopfile"
    else
      printf '%s\n' "$c" > "$loopfile"
    fi
    i=$((i + 1))
    sleep 0.1
  done
) &
pids+=($!)

# Copies, so that a rebuild during a long run cannot change what runs.
cp "$build/tamsurel" "$build/tests/libtamsurel_present_counter.so" "$work/"
cd "$work"
TAMSUREL_PRESENT_COUNT_FILE="$work/presented" LD_PRELOAD="$work/libtamsurel_present_counter.so" "$work/tamsurel" &
player=$!
pids+=($player)
window=$("$peer" find Tamsurel)
"$peer" drop "$window" "$sound"

# ffplay's window may take the keyboard focus as it appears, which pauses the player: it starts
# first. A held key toggles between playing and paused on every pass, so the key is pressed
# until the player shows moving bars (a picture every pass).
ffplay -loglevel quiet -showmode 2 -loop 0 -x 1920 -y 1080 "$sound" &
ffplay=$!
pids+=($ffplay)
sleep 2

rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
count() { cat "$work/presented" 2>/dev/null || echo 0; }
ticks=$(getconf CLK_TCK)

for _ in 1 2 3 4 5 6 7 8; do
  "$peer" key "$window" space
  sleep 1
  shown=$(count); sleep 1
  (($(count) - shown >= 30)) && break
done

sleep 10
rss_start=$(rss $player)
cpu_start=$(cpu $player); ff_start=$(cpu $ffplay); frames_start=$(count); t_start=$(date +%s.%N)
sleep $((minutes * 60))
alive=yes; kill -0 $player 2>/dev/null || alive=no
if [[ $alive == yes ]]; then
  rss_end=$(rss $player)
  cpu_end=$(cpu $player); ff_end=$(cpu $ffplay); frames_end=$(count); t_end=$(date +%s.%N)
fi
"$peer" close "$window" || true
kill $ffplay 2>/dev/null || true
status=0
wait $player || status=$?

echo "soak: $minutes minutes, player alive to the end: $alive, exit status $status"
if [[ $alive == yes ]]; then
  awk -v rs="$rss_start" -v re="$rss_end" -v c0="$cpu_start" -v c1="$cpu_end" -v f0="$ff_start" -v f1="$ff_end" \
      -v n0="$frames_start" -v n1="$frames_end" -v t0="$t_start" -v t1="$t_end" -v hz="$ticks" 'BEGIN {
    wall = t1 - t0
    printf "resident memory: %.1f MB at the start, %.1f MB at the end\n", rs / 1024, re / 1024
    printf "frames presented per second: %.1f\n", (n1 - n0) / wall
    printf "CPU of one core: player %.1f%%, ffplay -showmode 2 %.1f%%\n", 100 * (c1 - c0) / hz / wall, 100 * (f1 - f0) / hz / wall
  }'
fi
[[ $alive == yes && $status == 0 ]]
