#!/usr/bin/env bash
# Measuring run (not part of the tests): under Xvfb, side by side in one run, the player's
# launch to its first presented picture against a bare SDL software window; its CPU at the
# drop prompt, the start prompt and the paused screen against that bare window presenting one
# static picture; its CPU and resident memory while playing a 10- and a 60-minute file against
# ffplay's spectrum view (-showmode 2, 1920 x 1080) and against the size of the PCM; and the
# bytes SDL's disk audio driver writes while the drop prompt shows; then the audio device's
# reopening delay (bench/sdl/bench_audio_reopen.cpp, on the disk driver). Each figure is printed
# with the target it is held to.
#
#   scripts/measure_idle.sh [seconds per reading]     (default 10)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
"$top/scripts/setup.sh" packages-run.txt packages-test.txt
"$top/scripts/build.sh" release tamsurel tamsurel_x11_peer tamsurel_present_counter tamsurel_bare_window \
  tamsurel_bench_sdl >/dev/null
build="$top/build/release"
peer="$build/tests/tamsurel_x11_peer"

source "$top/scripts/xvfb_session.sh"

export SDL_AUDIODRIVER=disk

# A tone in noise, so that the bars move on every picture while a file plays.
for minutes in 10 60; do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=220:duration=$((minutes * 60)),volume=0.5" \
    -f lavfi -i "anoisesrc=duration=$((minutes * 60)):amplitude=0.1" \
    -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a pcm_s16le "$work/tone $minutes.wav"
done
echo "0 1 0 0 4 0" > "$work/spectrum loop time.csv"
cp "$build/tamsurel" "$build/tests/tamsurel_bare_window" "$build/tests/libtamsurel_present_counter.so" "$work/"
counter="$work/libtamsurel_present_counter.so"
cd "$work"

ticks=$(getconf CLK_TCK)
rss_mib() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }
presented() { cat "$work/presented" 2>/dev/null || echo 0; }
# Percent of one core that each pid in "$@" uses over $seconds, printed in the same order, then
# the pictures the player sent to its window per second meanwhile (counted in sixties).
cpu_side_by_side() {
  local starts=() t0 t1 i=0 shown
  for pid in "$@"; do starts+=("$(cpu_ticks "$pid")"); done
  shown=$(presented); t0=$(now); sleep "$seconds"; t1=$(now)
  for pid in "$@"; do
    awk -v a="${starts[i]}" -v b="$(cpu_ticks "$pid")" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
      'BEGIN {printf "%.1f ", 100 * (b - a) / hz / (t1 - t0)}'
    i=$((i + 1))
  done
  awk -v a="$shown" -v b="$(presented)" -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.0f", (b - a) / (t1 - t0)}'
}
# Waits until the resident memory of $1 has stayed the same for a second (a load has ended).
wait_settled() {
  local last=-1 cur
  for _ in $(seq 60); do
    cur=$(awk '/VmRSS/ {print $2}' "/proc/$1/status")
    [[ $cur == "$last" ]] && return
    last=$cur; sleep 1
  done
}
# Starts `$@` with the frame counter; prints the seconds from the start to its first present.
launch_time() {
  rm -f "$work/first"
  local t0; t0=$(now)
  TAMSUREL_FIRST_PRESENT_FILE="$work/first" LD_PRELOAD="$counter" "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 500); do [[ -s "$work/first" ]] && break; sleep 0.01; done
  awk -v t0="$t0" -v t1="$(cat "$work/first")" 'BEGIN {printf "%.3f", t1 - t0}'
  kill $pid; wait $pid 2>/dev/null || true
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

player_launch="" bare_launch=""
for _ in 1 2 3 4 5; do
  player_launch+=" $(SDL_DISKAUDIOFILE=/dev/null launch_time "$work/tamsurel")"
  bare_launch+=" $(launch_time "$work/tamsurel_bare_window")"
done
player_launch=$(echo "$player_launch" | median)
bare_launch=$(echo "$bare_launch" | median)

"$work/tamsurel_bare_window" &
bare=$!
pids+=($bare)
SDL_DISKAUDIOFILE="$work/player audio.raw" TAMSUREL_PRESENT_COUNT_FILE="$work/presented" LD_PRELOAD="$counter" \
  "$work/tamsurel" &
player=$!
pids+=($player)
window=$("$peer" find Tamsurel)
sleep 1
audio_bytes() { stat -c %s "$work/player audio.raw" 2>/dev/null || echo 0; }
# A key held across passes pauses and resumes again, so a press can land in either screen:
# press, held a little longer each time, until the player shows the wanted screen. Playing,
# the bars move and a picture is shown every pass; paused, none are, and the audio device has
# closed.
press_until() {
  local shown audio playing
  for hold in 20 30 40 50 60 70 80 90 100 110 120 130; do
    "$peer" key "$window" space $hold
    sleep 1
    shown=$(presented); audio=$(audio_bytes); sleep 2
    playing=no; (($(presented) - shown >= 60)) && playing=yes
    if [[ $1 == playing && $playing == yes ]] || [[ $1 == paused && $playing == no && $audio == "$(audio_bytes)" ]]; then
      return
    fi
  done
  echo "measure_idle: the player never showed the $1 screen (last: playing $playing, $(presented) pictures, audio $audio to $(audio_bytes) bytes)" >&2
  exit 1
}
idle_rss=$(rss_mib $player)
idle_threads=$(awk '/Threads/ {print $2}' "/proc/$player/status")
prompt_audio_start=$(audio_bytes)
read -r prompt_cpu prompt_bare prompt_shown <<< "$(cpu_side_by_side $player $bare)"
prompt_audio=$(( $(audio_bytes) - prompt_audio_start ))

"$peer" drop "$window" "$work/tone 10.wav"
wait_settled $player
read -r start_cpu start_bare start_shown <<< "$(cpu_side_by_side $player $bare)"

declare -A play_rss play_cpu play_shown ff_rss ff_cpu
for minutes in 10 60; do
  if [[ $minutes == 60 ]]; then
    "$peer" drop "$window" "$work/tone 60.wav"
    wait_settled $player
  fi
  # ffplay's window may take the keyboard focus as it appears, which pauses the player: it
  # starts first, and the presses that start playback give the player the focus back.
  SDL_DISKAUDIOFILE=/dev/null ffplay -loglevel quiet -showmode 2 -loop 0 -x 1920 -y 1080 "$work/tone $minutes.wav" &
  ffplay=$!
  pids+=($ffplay)
  sleep 3
  press_until playing
  read -r play_cpu[$minutes] ff_cpu[$minutes] play_shown[$minutes] <<< "$(cpu_side_by_side $player $ffplay)"
  play_rss[$minutes]=$(rss_mib $player)
  ff_rss[$minutes]=$(rss_mib $ffplay)
  kill $ffplay; wait $ffplay 2>/dev/null || true
  if [[ $minutes == 10 ]]; then
    press_until paused
    read -r paused_cpu paused_bare paused_shown <<< "$(cpu_side_by_side $player $bare)"
  fi
done
for _ in 1 2 3; do
  "$peer" close "$window" || true
  for _ in $(seq 50); do kill -0 $player 2>/dev/null || break; sleep 0.1; done
done
kill $player $bare 2>/dev/null || true

pcm_mib() { awk -v m="$1" 'BEGIN {printf "%.1f", m * 60 * 44100 * 4 / 1048576}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
echo "launch to the first present (median of 5): player ${player_launch} s, bare SDL software window ${bare_launch} s" \
  "($(ratio "$player_launch" "$bare_launch") x; target at most 1.3 x)"
echo "idle player: ${idle_rss} MiB resident, ${idle_threads} threads"
echo "CPU of one core, player against the bare window presenting a static picture (target at most 1.2 x):"
echo "  drop prompt   ${prompt_cpu}% against ${prompt_bare}% ($(ratio "$prompt_cpu" "$prompt_bare") x), ${prompt_shown} pictures/s shown"
echo "  start prompt  ${start_cpu}% against ${start_bare}% ($(ratio "$start_cpu" "$start_bare") x), ${start_shown} pictures/s shown"
echo "  paused screen ${paused_cpu}% against ${paused_bare}% ($(ratio "$paused_cpu" "$paused_bare") x), ${paused_shown} pictures/s shown"
echo "playing, against ffplay -showmode 2 at 1920 x 1080 (memory target: at most 1.1 x PCM above the idle player;"
echo "CPU target: at most 0.1 x ffplay's):"
for minutes in 10 60; do
  pcm=$(pcm_mib $minutes)
  above=$(awk -v r="${play_rss[$minutes]}" -v i="$idle_rss" 'BEGIN {print r - i}')
  echo "  $minutes-minute file (PCM $pcm MiB): player ${play_rss[$minutes]} MiB resident ($(ratio "$above" "$pcm") x PCM above idle)," \
    "${play_cpu[$minutes]}% CPU, ${play_shown[$minutes]} pictures/s shown; ffplay ${ff_rss[$minutes]} MiB, ${ff_cpu[$minutes]}% CPU" \
    "(CPU $(ratio "${play_cpu[$minutes]}" "${ff_cpu[$minutes]}") x)"
done
echo "disk audio bytes written while the drop prompt showed ${seconds} s, from its first second on: ${prompt_audio} (target 0)"
echo "audio device: a sound's first mixed frames on a closed device (reopened) against an open one:"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$build/bench/tamsurel_bench_sdl" 2>/dev/null | grep '^BM_'
# The same through a PulseAudio server of the run's own (a null sink), as users have it.
pulse="$work/pulse"
mkdir -p "$pulse"
XDG_RUNTIME_DIR="$pulse" HOME="$pulse" pulseaudio -n --daemonize=no --system=false --use-pid-file=no \
  --exit-idle-time=-1 -L "module-null-sink rate=44100 sink_name=measure_null" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$pulse/native" >/dev/null 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$pulse/native"
for _ in $(seq 100); do HOME="$pulse" pactl info >/dev/null 2>&1 && break; sleep 0.05; done
echo "the same on SDL's pulseaudio driver, through a PulseAudio server with a null sink:"
HOME="$pulse" XDG_RUNTIME_DIR="$pulse" SDL_AUDIODRIVER=pulseaudio "$build/bench/tamsurel_bench_sdl" 2>/dev/null | grep '^BM_'
