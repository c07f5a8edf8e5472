#!/usr/bin/env python3
"""Measures tamsurel-loop find on real game music whose composers' loop points are known.

Installs Debian's supertux-data (its music as Ogg Vorbis, with .music files giving loop-begin
and loop-at in seconds, -1 for the file's end) and prints, for the tracks with loop points,
the share whose first candidate's length is within 50 ms of the composer's, and the share with
one of the first three within it; and that every track got a candidate. With --all it also runs
find on the music of the other packages named, which have no loop points: it counts the tracks
that get no candidate, the tracks whose first candidate is the whole file, and how many of those
still get the whole file first, ending where it was cut, once the last 1.234 s are cut off (in
the middle of a bar, so the end no longer leads into the start). Not run by CI: it installs packages and reads their music.

    scripts/eval_find_music.py [--tool build/release/tamsurel-loop] [--all [--others-only]] [--verbose]
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys

SUPERTUX = "/usr/share/games/supertux2/music"
OTHERS = {
    "wesnoth-music": "/usr/share/games/wesnoth/*/data/core/music",
    "planetblupi-music-ogg": "/usr/share/planetblupi/music",
    "singularity-music": "/usr/share/games/singularity/music",
    "hyperrogue-music": "/usr/share/hyperrogue/music",
}
CUT_SECONDS = 1.234  # cut off the end of a track: in the middle of a bar, most likely
TOLERANCE = 0.05


def install(package):
    if subprocess.run(["dpkg", "-s", package], capture_output=True).returncode != 0:
        subprocess.run(["apt-get", "install", "-y", "-q", package], check=True, capture_output=True)


def read_loops():
    """(ogg path, composer's loop length in seconds, its start) for each .music file."""
    loops = []
    for music in sorted(glob.glob(SUPERTUX + "/*/*.music")):
        text = open(music, encoding="utf-8").read()
        name = re.search(r'\(file\s+"([^"]+)"\)', text)
        begin = re.search(r"\(loop-begin\s+([-0-9.]+)\)", text)
        at = re.search(r"\(loop-at\s+([-0-9.]+)\)", text)
        path = os.path.join(os.path.dirname(music), name.group(1)) if name else ""
        if not os.path.exists(path):
            continue
        start = float(begin.group(1)) if begin else 0.0
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                "csv=p=0", path], capture_output=True, text=True)
        duration = float(probe.stdout.strip())
        end = float(at.group(1)) if at else -1.0
        if end < 0 or end > duration:
            end = duration
        loops.append((path, end - start, start))
    return loops


def duration(path):
    """The track's length in seconds; None where ffprobe cannot read it (some Ogg files find reads)."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                            path], capture_output=True, text=True)
    try:
        return float(probe.stdout.strip())
    except ValueError:
        return None


def is_whole(candidate, seconds):
    """Whether a candidate (start, length) is the whole file, up to a lead-in of 1.5 s and a tail of 3.5 s."""
    start, length = candidate
    return seconds is not None and start <= 1.5 and start + length >= seconds - 3.5


def cut_tracks(paths):
    """Each track with its last CUT_SECONDS cut off, as WAVE in a scratch folder."""
    folder = "/tmp/eval_find_cut"
    os.makedirs(folder, exist_ok=True)
    cuts = {}
    for i, path in enumerate(paths):
        out = os.path.join(folder, "%03d.wav" % i)
        length = duration(path) - CUT_SECONDS
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-t", "%.3f" % length, out], check=True)
        cuts[path] = out
    return cuts


def run_find(tool, paths):
    """Each path's candidates as (start s, length s), best first; None where find failed."""
    out = subprocess.run([tool, "find", "--json", "--top", "3"] + paths, capture_output=True, text=True)
    found = {}
    lines = [line for line in out.stdout.splitlines() if line.strip()]
    if len(paths) == 1:
        lines = ['{"file":%s,"candidates":%s}' % (json.dumps(paths[0]), lines[0] if lines else "[]")]
    for line in lines:
        record = json.loads(line)
        cands = []
        for c in record.get("candidates", []):
            cands.append((c["start_ms"] / 1000, (c["end_ms"] - c["start_ms"]) / 1000))
        found[record["file"]] = cands if "candidates" in record else None
    return found, out.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/release/tamsurel-loop")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--others-only", action="store_true", help="with --all, leave supertux-data out")
    args = parser.parse_args()
    if not args.others_only:
        measure_supertux(args)
    if args.all:
        measure_others(args)


def measure_supertux(args):
    install("supertux-data")
    loops = read_loops()
    found, err = run_find(args.tool, [p for p, _, _ in loops])
    first = three = none = 0
    for path, length, start in loops:
        cands = found.get(path) or []
        if not cands:
            none += 1
        hit1 = bool(cands) and abs(cands[0][1] - length) <= TOLERANCE
        hit3 = any(abs(c[1] - length) <= TOLERANCE for c in cands[:3])
        first += hit1
        three += hit3
        if args.verbose:
            shown = " ".join("%.3f+%.3f" % c for c in cands[:3])
            print("%-28s %8.3f+%8.3f  %s %s  %s" % (os.path.basename(path), start, length,
                                                   "1" if hit1 else "-", "3" if hit3 else "-", shown))
    n = len(loops)
    print("supertux-data: %d tracks; first within 50 ms: %d (%.0f %%); one of the first three: %d (%.0f %%);"
          " no candidate: %d" % (n, first, 100.0 * first / n, three, 100.0 * three / n, none))
    if args.verbose and err:
        sys.stderr.write(err)


def measure_others(args):
    for package, folder in OTHERS.items():
        install(package)
        paths = sorted(glob.glob(folder + "/*.ogg"))
        found, _ = run_find(args.tool, paths)
        missing = [p for p in paths if not found.get(p)]
        whole = [p for p in paths if found.get(p) and is_whole(found[p][0], duration(p))]
        cuts = cut_tracks(whole)
        cut_found, _ = run_find(args.tool, list(cuts.values())) if cuts else ({}, "")
        # Still offered whole to the cut: from its start to where it was cut, within 50 ms.
        still = [p for p in whole if cut_found.get(cuts[p]) and
                 is_whole(cut_found[cuts[p]][0], duration(cuts[p])) and
                 abs(sum(cut_found[cuts[p]][0]) - duration(cuts[p])) <= TOLERANCE]
        print("%s: %d tracks; no candidate: %d; the whole file first: %d; still first once cut: %d" %
              (package, len(paths), len(missing), len(whole), len(still)))
        for p in missing:
            print("  no candidate: " + p)
        if args.verbose:
            for p in paths:
                shown = " ".join("%.3f+%.3f" % c for c in (found.get(p) or [])[:3])
                print("  %-40s %8.3f  %s" % (os.path.basename(p), duration(p) or 0, shown))
            for p in whole:
                shown = " ".join("%.3f+%.3f" % c for c in (cut_found.get(cuts[p]) or [])[:3])
                print("  cut %-36s %8.3f  %s%s" % (os.path.basename(p), duration(cuts[p]), shown,
                                                    "  still whole" if p in still else ""))


if __name__ == "__main__":
    main()
