"""Sets every level's time limit (tools/course/time_limits.json, which level_list.py writes into
assets/levels.json) from how the human-like pilot rides it, as bench/difficulty_bench measured it
(bench/results/difficulty.json):

  python3 tools/course/time_limits.py [DIFFICULTY_JSON] [--check]

The game gives three stars for more than 60 % of the limit left and two for more than 50 %, and
loses the run once less than a second is left. The rule, in whole seconds rounded up:

  limit = the largest of
    2.0 x the casual pilot's median time      (the casual median keeps about half: two stars)
    2.6 x the expert pilot's median time      (the expert median keeps about 62 %: three stars)
    the novice pilot's 90th-percentile time + 3 s  (a novice who gets there still finishes)
    on levels 1 to 3, 2.5 x the casual pilot's 40th-percentile time + 1 %
                                              (two casual riders in five get three stars)

Times are of the runs that reached the bay (the bench rides with an open clock, so a limit
that was too short does not hide how long a ride takes). A level without finished runs keeps
its limit. Prints the old and new limits and the wins and stars the new limits give the
measured runs, then rewrites assets/levels.json (level_list.py); --check changes nothing and
fails if a limit would change.
"""
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LIMITS = os.path.join(HERE, "time_limits.json")

CASUAL_MEDIAN_FACTOR = 2.0
EXPERT_MEDIAN_FACTOR = 2.6
NOVICE_SPARE_SECONDS = 3.0
EARLY_LEVELS = 3
CASUAL_EARLY_FACTOR = 2.5 * 1.01


def quantile(values, q):
    v = sorted(values)
    if not v:
        return None
    i = q * (len(v) - 1)
    lo, hi = int(math.floor(i)), int(math.ceil(i))
    return v[lo] + (v[hi] - v[lo]) * (i - lo)


def stars_for(left, limit):
    """The game's rule, in 32-bit floats as it computes it (close enough here)."""
    p = left / limit * 100.0
    return 3 if p > 60.0 else 2 if p > 50.0 else 1


def limit_for(number, times):
    casual, expert, novice = times.get("casual", []), times.get("expert", []), times.get(
        "novice", [])
    wants = []
    if casual:
        wants.append(CASUAL_MEDIAN_FACTOR * quantile(casual, 0.5))
        if number <= EARLY_LEVELS:
            wants.append(CASUAL_EARLY_FACTOR * quantile(casual, 0.4))
    if expert:
        wants.append(EXPERT_MEDIAN_FACTOR * quantile(expert, 0.5))
    if novice:
        wants.append(quantile(novice, 0.9) + NOVICE_SPARE_SECONDS)
    return math.ceil(max(wants)) if wants else None


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    check = "--check" in sys.argv[1:]
    source = args[0] if args else os.path.join(ROOT, "bench", "results", "difficulty.json")
    with open(source) as f:
        bench = json.load(f)
    with open(LIMITS) as f:
        doc = json.load(f)
    limits = doc["seconds"]
    runs = bench.get("runs_detail", [])
    changed = []
    for name in sorted(limits):
        number = int(name[5:])
        mine = [r for r in runs if r["course"] == name]
        if not mine:
            continue
        times = {}
        for r in mine:
            if r["finished"]:
                times.setdefault(r["skill"], []).append(r["seconds"])
        new = limit_for(number, times)
        if new is None:
            continue
        old = limits[name]
        cells = []
        for skill in ("novice", "casual", "expert"):
            rs = [r for r in mine if r["skill"] == skill]
            won = [r for r in rs if r["finished"] and new - r["seconds"] >= 1.0]
            three = [r for r in won if stars_for(new - r["seconds"], new) == 3]
            cells.append(f"{skill} {len(won)}/{len(rs)} won, {len(three)} three stars")
        print(f"{name}: {old} -> {new} s ({'; '.join(cells)})")
        if new != old:
            changed.append(name)
            limits[name] = new
    if check:
        if changed:
            print("limits that would change: " + ", ".join(changed))
            sys.exit(1)
        return
    doc["about"] = ("Each level's time limit in whole seconds (assets/levels.json's timeLimit), "
                    "set by tools/course/time_limits.py from the human-like pilot's times "
                    "(bench/difficulty_bench): the casual median keeps about half of it, the "
                    "expert median about 62 %, a novice still finishes. Three stars need more "
                    "than 60 % of it left, two more than 50 %.")
    with open(LIMITS, "w") as f:
        json.dump(doc, f, indent=2, ensure_ascii=False)
        f.write("\n")
    subprocess.run([sys.executable, os.path.join(HERE, "level_list.py")], check=True)


if __name__ == "__main__":
    main()
