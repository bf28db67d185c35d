"""Records the proof rides of levels 1 to 6 and the bonus levels with the program's autopilot,
and checks them.

  python3 tools/course/record_rides.py PROGRAM [LEVEL ...]

LEVEL is a level's number (1-based) or bN for bonus level N; by default levels 1 to 6 and
bonus levels 1 and 3. Each is ridden headless along its path in tools/course/paths (scripts/regen
writes them) with motorbike --autopilot PATH --record-ride tests/rides/levelNN-3stars.json (or
bonusN-clear.json); a level's ride is then replayed with every event 0.1 s and 0.2 s later, and
the script prints the ride's time, the time limit it suggests (time / 0.36, rounded up) and
whether the late starts still win.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def run(program, level, args, data):
    where = (["--bonus-level", level[1:]] if isinstance(level, str)
             else ["--level", str(level - 1)])
    out = subprocess.run([program, "--headless", *where, *args,
                          "--max-seconds", "120", "--seed", "1", "--data-dir", data],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    program = sys.argv[1]
    levels = [a if a.startswith("b") else int(a) for a in sys.argv[2:]] or \
        [1, 2, 3, 4, 5, 6, "b1", "b3"]
    work = tempfile.mkdtemp()
    paths = os.path.join(HERE, "paths")
    for level in levels:
        bonus = isinstance(level, str)
        name = f"bonus{int(level[1:]):02d}" if bonus else f"level{level:02d}"
        path = os.path.join(paths, name + ".json")
        ride = os.path.join(ROOT, "tests", "rides",
                            f"bonus{level[1:]}-clear.json" if bonus else f"{name}-3stars.json")
        o = run(program, level, ["--autopilot", path, "--record-ride", ride],
                os.path.join(work, f"d{level}"))
        if bonus:
            print(f"bonus {level[1:]}: {o['outcome']} with {o['Coins']} coins")
            continue
        seconds = o["timeLimit"] - o["LevelPlayTime"]
        late = []
        for shift in (0.1, 0.2):
            doc = json.load(open(ride))
            for e in doc["events"]:
                e["t"] = round(e["t"] + shift, 4)
            shifted = os.path.join(work, f"late{level}_{shift}.json")
            json.dump(doc, open(shifted, "w"))
            s = run(program, level, ["--ride", shifted], os.path.join(work, f"l{level}_{shift}"))
            late.append(f"+{shift}: {s['outcome']} {s['stars']}")
        print(f"level {level}: {o['outcome']} with {o['stars']} stars in {seconds:.2f} s "
              f"(limit {o['timeLimit']}, suggested {math.ceil(seconds / 0.36)}); "
              f"late starts {', '.join(late)}")


if __name__ == "__main__":
    main()
