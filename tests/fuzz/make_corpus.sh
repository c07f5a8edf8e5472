#!/usr/bin/env bash
# Remakes the fuzz seed corpus: a few very short sounds in each format the loader decodes, and
# some with loop tags for the loop tool's readers, kept to a few kilobytes so the fuzzer mutates
# headers, tags and first packets quickly.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$out"
tone="sine=frequency=440:sample_rate=44100:duration=0.02"
make() {  # make NAME SECONDS OPTIONS...
  local name=$1 seconds=$2; shift 2
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "${tone/0.02/$seconds}" -ac 2 "$@" "$out/$name"
}
make seed-s16.wav 0.02 -c:a pcm_s16le
make seed-u8-mono.wav 0.02 -c:a pcm_u8 -ac 1
make seed-s24.wav 0.01 -c:a pcm_s24le
make seed-f32.wav 0.01 -c:a pcm_f32le
make seed-rf64.wav 0.01 -c:a pcm_s16le -rf64 always
make seed-adpcm.wav 0.05 -c:a adpcm_ms
make seed-ulaw.wav 0.02 -c:a pcm_mulaw
make seed-s16.aiff 0.01 -c:a pcm_s16be
make seed-vorbis.ogg 0.05 -c:a libvorbis -q:a 0
make seed-opus.opus 0.05 -c:a libopus -b:a 24k
make seed-mp3.mp3 0.05 -c:a libmp3lame -b:a 32k
make seed-flac.flac 0.02 -c:a flac
make seed-aac.m4a 0.05 -c:a aac -b:a 32k
make seed-adts.aac 0.05 -c:a aac -b:a 32k
make seed-flac.mka 0.02 -c:a flac
make seed-wavpack.wv 0.02 -c:a wavpack
make seed-tags.ogg 0.05 -c:a libvorbis -q:a 0 -metadata:s:a:0 LOOPSTART=100 -metadata:s:a:0 LOOPLENGTH=1000
make seed-tags.flac 0.02 -c:a flac -metadata LOOP_START=00:00:00.001 -metadata loop_end=800
make seed-tags.mp3 0.05 -c:a libmp3lame -b:a 32k -metadata LOOPSTART=10 -metadata LOOPEND=2000
# A WAVE seed of the same tone with a smpl chunk of two loops (the second past the end).
make seed-tags-smpl.wav 0.02 -c:a pcm_s16le -fflags +bitexact
python3 - "$out/seed-tags-smpl.wav" <<'PYTHON'
import struct, sys
riff = open(sys.argv[1], 'rb').read()
smpl = struct.pack('<9I', 0, 0, 22675, 60, 0, 0, 0, 2, 0) + struct.pack('<6I', 0, 0, 10, 59, 0, 0) + \
    struct.pack('<6I', 1, 0, 20, 4000, 0, 0)
chunks = riff[12:] + b'smpl' + struct.pack('<I', len(smpl)) + smpl
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(chunks)) + b'WAVE' + chunks)
PYTHON
# A FLAC seed with a picture block after an ID3v2 tag of one TXXX frame: the tags the loader
# keeps FFmpeg from reading.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=black:size=8x8 -frames:v 1 "$work/cover.png"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$tone" -i "$work/cover.png" -map 0:a -map 1:v \
  -ac 2 -c:a flac -c:v copy -disposition:v attached_pic "$out/seed-id3-picture.flac"
python3 - "$out/seed-id3-picture.flac" <<'PYTHON'
import sys
flac = open(sys.argv[1], 'rb').read()
frame = b'\x00LOOPSTART\x00100'
body = b'TXXX' + len(frame).to_bytes(4, 'big') + b'\x00\x00' + frame
size = bytes((len(body) >> shift) & 0x7f for shift in (21, 14, 7, 0))
open(sys.argv[1], 'wb').write(b'ID3\x03\x00\x00' + size + body + flac)
PYTHON
