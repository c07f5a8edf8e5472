#!/usr/bin/env python3
"""Measures tamsurel-loop find on loop files made from real music whose loop is known exactly.

Debian's planetblupi-music-ogg holds songs rendered over and over, so each has a stretch that
repeats to the sample. From one period of each this cuts the files soundtracks are made as: the
loop alone ("whole"), behind half a second of silence ("leadin"), through a reverb ringing on
for 1.5 s after it ("tail") or cut 0.6 s into that ring ("tailcut"), and after 20 s or more of
what leads into it ("intro"); and the loop with its last 1.234 s cut off, in the middle of a bar
("cut"). It prints, for each, find's first three candidates, whether the first is the loop
(length and start within 50 ms; for "cut", that the first is not the file's own length), and
the counts, and how many have the loop's length first (a start earlier in an intro that ends
as the loop does loops the same sound). Not run by CI: it installs a package and writes its files to a scratch folder.

    scripts/eval_find_made_loops.py [--tool build/release/tamsurel-loop]
"""
import argparse
import array
import json
import multiprocessing
import os
import struct
import subprocess

MUSIC = "/usr/share/planetblupi/music"
FOLDER = "/tmp/eval_find_made_loops"
RATE = 44100
TOLERANCE = 0.05
# Song, where a period starts, its length, and where a file with an intro starts: the song's
# own intro where it has one, else 20 s of the pass before.
SONGS = [("music002.ogg", 31.997, 152, 0), ("music003.ogg", 42.747, 120, 0),
         ("music000.ogg", 791.243, 152, 771.243), ("music001.ogg", 458.250, 176, 438.250)]


def decode(path, start, seconds):
    """Mono samples, full scale 1, of `seconds` from `start`."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(start), "-t", str(seconds), "-i", path,
                          "-f", "s16le", "-ac", "1", "-ar", str(RATE), "-"], capture_output=True).stdout
    samples = array.array("h")
    samples.frombytes(raw)
    return [v / 32768 for v in samples]


def write_wave(path, samples):
    data = array.array("h", [int(max(-1.0, min(1.0, v)) * 32767) for v in samples])
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + 2 * len(data)) + b"WAVEfmt " +
                  struct.pack("<IHHIIHH", 16, 1, 1, RATE, 2 * RATE, 2, 16) + b"data" +
                  struct.pack("<I", 2 * len(data)) + data.tobytes())


def reverb(samples, ring_seconds):
    """Three feedback combs mixed in, ringing on for `ring_seconds` after the samples end."""
    dry = samples + [0.0] * int(ring_seconds * RATE)
    wet = dry[:]
    for delay in (1557, 1617, 1491):
        comb = [0.0] * len(dry)
        for i, value in enumerate(dry):
            comb[i] = value + (0.75 * comb[i - delay] if i >= delay else 0.0)
        for i, value in enumerate(comb):
            wet[i] += 0.08 * value
    return [0.8 * v for v in wet]


def make(song):
    """The files made from one song: (path, kind, expected start, expected length)."""
    name, start, period, intro = song
    source = os.path.join(MUSIC, name)
    stem = os.path.join(FOLDER, name[:-4])
    loop = decode(source, start, period)
    made = []
    for kind, samples, expected in [
            ("whole", loop, 0.0),
            ("leadin", [0.0] * (RATE // 2) + loop, 0.5),
            ("tail", reverb(loop, 1.5), 0.0),
            ("tailcut", reverb(loop, 1.5)[:len(loop) + int(0.6 * RATE)], 0.0),
            ("intro", decode(source, intro, start - intro + period), start - intro),
            ("cut", loop[:len(loop) - int(1.234 * RATE)], None)]:
        path = "%s_%s.wav" % (stem, kind)
        write_wave(path, samples)
        made.append((path, kind, expected, period))
    return made


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/release/tamsurel-loop")
    args = parser.parse_args()
    if subprocess.run(["dpkg", "-s", "planetblupi-music-ogg"], capture_output=True).returncode != 0:
        subprocess.run(["apt-get", "install", "-y", "-q", "planetblupi-music-ogg"], check=True,
                       capture_output=True)
    os.makedirs(FOLDER, exist_ok=True)
    with multiprocessing.Pool() as pool:
        files = [f for made in pool.map(make, SONGS) for f in made]
    good = lengths = 0
    for path, kind, start, period in files:
        out = subprocess.run([args.tool, "find", "--json", "--top", "3", path], capture_output=True, text=True)
        cands = [(c["start_ms"] / 1000, (c["end_ms"] - c["start_ms"]) / 1000)
                 for c in (json.loads(out.stdout) if out.stdout.strip() else [])]
        if start is None:
            hit = not cands or abs(cands[0][1] - (period - 1.234)) > TOLERANCE
        else:
            hit = bool(cands) and abs(cands[0][1] - period) <= TOLERANCE and abs(cands[0][0] - start) <= TOLERANCE
        good += hit
        lengths += hit if start is None else bool(cands) and abs(cands[0][1] - period) <= TOLERANCE
        shown = " ".join("%.3f+%.3f" % c for c in cands) or out.stderr.strip()
        print("%-28s %s  %s" % (os.path.basename(path), "ok " if hit else "-  ", shown))
    print("made loops: %d files; the first candidate the loop: %d; of its length: %d" % (len(files), good, lengths))


if __name__ == "__main__":
    main()
