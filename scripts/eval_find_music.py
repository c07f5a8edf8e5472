#!/usr/bin/env python3
"""Measures tamsurel-loop find on real game music whose composers' loop points are known.

Installs Debian's supertux-data (its music as Ogg Vorbis, with .music files giving loop-begin
and loop-at in seconds, -1 for the file's end) and prints, for the tracks with loop points,
the share whose first candidate's length is within 50 ms of the composer's, and the share with
one of the first three within it; and that every track got a candidate. With --all it also runs
find on the music of the other packages named, which have no loop points: it counts the tracks
that get no candidate. Not run by CI: it installs packages and reads their music in place.

    scripts/eval_find_music.py [--tool build/release/tamsurel-loop] [--all] [--verbose]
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
    "wesnoth-music": "/usr/share/games/wesnoth",
    "planetblupi-music-ogg": "/usr/share/games/planetblupi",
    "singularity-music": "/usr/share/games/singularity",
    "hyperrogue-music": "/usr/share/hyperrogue",
}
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
    args = parser.parse_args()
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
    if args.all:
        for package, folder in OTHERS.items():
            install(package)
            paths = sorted(glob.glob(folder + "/**/*.ogg", recursive=True))
            found, _ = run_find(args.tool, paths)
            missing = [p for p in paths if not found.get(p)]
            print("%s: %d tracks; no candidate: %d" % (package, len(paths), len(missing)))
            for p in missing:
                print("  no candidate: " + p)


if __name__ == "__main__":
    main()
