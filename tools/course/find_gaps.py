"""Finds when the autopilot should reach each moving obstacle of a level so that it passes in a
gap: python3 tools/course/find_gaps.py PROGRAM LEVEL S [S ...]

LEVEL is 1-based; each S is the distance along the level's path (tools/course/paths) a little
before an obstacle, in the order they come. For each it tries arrival times in steps of 0.1 s
from when the bike gets there unhindered, keeps the first with which the run gets 20 m past it,
and prints the "notBefore" table for the level's generator (levels_b.py NOT_BEFORE).
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def ride(program, level, doc, work):
    """Rides the path `doc`; (outcome, distance reached, [(t, s), ...] from the trace)."""
    path = os.path.join(work, "path.json")
    json.dump(dict(doc, traceSeconds=0.1), open(path, "w"))
    run = subprocess.run([program, "--headless", "--level", str(level - 1), "--autopilot", path,
                          "--record-ride", os.path.join(work, "ride.json"), "--max-seconds",
                          "240", "--seed", "1", "--data-dir", os.path.join(work, "data")],
                         capture_output=True, text=True, check=True)
    trace = []
    for line in (run.stdout + "\n" + run.stderr).splitlines():
        if "autopilot t " in line:
            parts = line.split()
            i = parts.index("t")
            trace.append((float(parts[i + 1]), float(parts[i + 3])))
    o = json.loads(run.stdout.strip().splitlines()[-1])
    return o["outcome"], o["autopilot"]["distance"], trace


def main():
    program, level = sys.argv[1], int(sys.argv[2])
    base = json.load(open(os.path.join(HERE, "paths", f"level{level:02d}.json")))
    base.pop("notBefore", None)
    work = tempfile.mkdtemp()
    found = []
    for s in [float(a) for a in sys.argv[3:]]:
        _, _, trace = ride(program, level, dict(base, notBefore=found), work)
        t0 = next((t for t, at in trace if at >= s), None)
        if t0 is None:
            sys.exit(f"level {level}: the run never reaches {s} m")
        for k in range(80):
            when = round(t0 + k * 0.1, 2)
            outcome, reached, _ = ride(program, level, dict(base, notBefore=found + [[s, when]]),
                                       work)
            if outcome == "won" or reached > s + 20:
                found.append([s, when])
                print(f"  {s} m: not before {when} s", flush=True)
                break
        else:
            sys.exit(f"level {level}: no gap found at {s} m")
    print(json.dumps(found))


if __name__ == "__main__":
    main()
