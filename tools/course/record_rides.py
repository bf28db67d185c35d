"""Records the proof rides of levels 1 to 6 with the program's autopilot, and checks them.

  python3 tools/course/record_rides.py PROGRAM [LEVEL ...]

For each level (1-based; all six by default) it writes the course's path (levels_a.py), rides the
level headless along it (motorbike --autopilot PATH --record-ride tests/rides/levelNN-3stars.json),
then replays the ride with every event 0.1 s and 0.2 s later, and prints the ride's time, the
time limit it suggests (time / 0.36, rounded up) and whether the late starts still win.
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
    out = subprocess.run([program, "--headless", "--level", str(level - 1), *args,
                          "--max-seconds", "120", "--seed", "1", "--data-dir", data],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    program = sys.argv[1]
    levels = [int(a) for a in sys.argv[2:]] or [1, 2, 3, 4, 5, 6]
    work = tempfile.mkdtemp()
    subprocess.run([sys.executable, os.path.join(HERE, "levels_a.py"), work], check=True,
                   stdout=subprocess.DEVNULL)
    for level in levels:
        path = os.path.join(work, f"level{level:02d}.json")
        ride = os.path.join(ROOT, "tests", "rides", f"level{level:02d}-3stars.json")
        o = run(program, level, ["--autopilot", path, "--record-ride", ride],
                os.path.join(work, f"d{level}"))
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
