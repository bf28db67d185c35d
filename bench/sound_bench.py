#!/usr/bin/env python3
"""What the sound costs the program, as one JSON line: the headless level 12 proof ride (wall
time, its realtime factor and peak RSS), level 12 offscreen (peak RSS over 5 s), and the launch
to the first drawn frame of the main menu in a window (the program logs it; on the DISPLAY
given, with OpenAL's null output, so that the sound is made as for a player) and the peak RSS of two seconds of the
menu, with the music cache empty and filled.

    bench/sound_bench.py build/motorbike [--runs 5]

Times are medians of the runs. The machine is shared: compare figures taken in one session.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(cmd, env):
    """Wall seconds, peak RSS in MB and stdout of one run, and its stderr."""
    start = time.monotonic()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env, capture_output=True,
                          text=True, check=True)
    wall = time.monotonic() - start
    rss_kb = int(re.findall(r"^(\d+)$", proc.stderr, re.M)[-1])
    return wall, rss_kb / 1024.0, proc.stdout, proc.stderr


def first_frame_seconds(stderr):
    """The program's own figure: its first frame drawn, from the start of the process."""
    return int(re.search(r"first frame drawn (\d+) ms after start", stderr).group(1)) / 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    ride = os.path.join(ROOT, "tests/rides/level12-3stars.json")
    limit = json.load(open(os.path.join(ROOT, "assets/levels.json")))["levels"][11]["timeLimit"]
    figures = {}

    walls, rss = [], []
    for _ in range(args.runs):
        with tempfile.TemporaryDirectory() as data:
            wall, mb, out, _ = timed([args.program, "--headless", "--level", "11", "--ride", ride,
                                   "--max-seconds", str(limit + 4), "--seed", "1",
                                   "--data-dir", data], env)
        walls.append(wall)
        rss.append(mb)
        simulated = json.loads(out.strip().splitlines()[-1])["time"]
    figures["headless_ride_seconds"] = round(statistics.median(walls), 3)
    figures["headless_realtime_factor"] = round(simulated / statistics.median(walls), 1)
    figures["headless_peak_rss_mb"] = round(statistics.median(rss), 1)

    rss = []
    for _ in range(max(1, args.runs // 2)):
        with tempfile.TemporaryDirectory() as data:
            _, mb, _, _ = timed([args.program, "--offscreen", "--level", "11", "--ride", ride,
                              "--max-seconds", "5", "--seed", "1", "--data-dir", data],
                             dict(env, SDL_VIDEODRIVER="offscreen"))
        rss.append(mb)
    figures["offscreen_peak_rss_mb"] = round(statistics.median(rss), 1)

    if os.environ.get("DISPLAY"):
        # Mesa keeps its shader cache under XDG_CACHE_HOME too: give it a folder of its own,
        # filled by a first run, so that only the game's cache changes between the cases.
        shaders = tempfile.mkdtemp()
        env = dict(env, MESA_SHADER_CACHE_DIR=shaders)
        with tempfile.TemporaryDirectory() as data, tempfile.TemporaryDirectory() as home:
            timed([args.program, "--max-seconds", "2", "--data-dir", data],
                  dict(env, XDG_CACHE_HOME=home))
        for cache in ("cold", "warm"):
            walls, rss = [], []
            with tempfile.TemporaryDirectory() as home:
                for i in range(args.runs + (1 if cache == "warm" else 0)):
                    if cache == "cold":
                        for f in os.listdir(home):
                            subprocess.run(["rm", "-rf", os.path.join(home, f)], check=True)
                    with tempfile.TemporaryDirectory() as data:
                        # One frame: the program stops once its first frame is drawn.
                        # Two seconds of the menu: the music made (or read) and playing.
                        _, mb, _, err = timed([args.program, "--max-seconds", "2",
                                               "--data-dir", data],
                                              dict(env, XDG_CACHE_HOME=home))
                    if cache == "warm" and i == 0:
                        continue  # the run that fills the cache
                    walls.append(first_frame_seconds(err))
                    rss.append(mb)
            figures["menu_first_frame_seconds_" + cache] = round(statistics.median(walls), 3)
            figures["menu_peak_rss_mb_" + cache] = round(statistics.median(rss), 1)
        subprocess.run(["rm", "-rf", shaders], check=True)
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
