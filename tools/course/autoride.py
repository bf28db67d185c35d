"""Finds a ride (timed on-screen button presses) that follows a course's centre line, by riding
the level headless again and again: at each decision time it reads where the bike is and which
way it faces, and chooses whether to hold the throttle and which way to steer until the next
decision. Deterministic runs make the prefix replay exactly.

  python3 tools/course/autoride.py PROGRAM LEVEL_INDEX PATH_JSON OUT_RIDE [--bonus N]

PATH_JSON: {"samples": [[s, x, z, heading], ...], "speeds": [[s, hud_speed], ...],
            "sides": [[s, metres right of the centre line], ...]} (written by course.py).
"""
import json
import math
import os
import subprocess
import sys
import tempfile

STEP = 0.2  # seconds between decisions
LEAD = float(os.environ.get("AUTORIDE_LEAD", "0.9"))  # seconds of turning to allow for


def step_value(table, s):
    """Piecewise constant: each entry holds from its distance on."""
    v = table[0][1]
    for d, value in table:
        if s >= d:
            v = value
    return v


def interp(table, s):
    if s <= table[0][0]:
        return table[0][1]
    for a, b in zip(table, table[1:]):
        if s <= b[0]:
            t = (s - a[0]) / (b[0] - a[0]) if b[0] > a[0] else 0
            return a[1] + (b[1] - a[1]) * t
    return table[-1][1]


class Path:
    def __init__(self, doc):
        self.pts = doc["samples"]
        self.speeds = doc.get("speeds", [[0, 999]])
        self.sides = doc.get("sides", [[0, 0]])
        # Dense points every metre.
        self.dense = []
        for a, b in zip(self.pts, self.pts[1:]):
            n = max(1, int(b[0] - a[0]))
            for i in range(n):
                t = i / n
                self.dense.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t,
                                   a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t))
        self.dense.append(tuple(self.pts[-1]))

    def nearest(self, x, z, hint=0):
        best, bi = 1e18, hint
        lo, hi = max(0, hint - 60), min(len(self.dense), hint + 200)
        for i in range(lo, hi):
            d = (self.dense[i][1] - x) ** 2 + (self.dense[i][2] - z) ** 2
            if d < best:
                best, bi = d, i
        return bi

    def point(self, i, side):
        s, x, z, h = self.dense[min(i, len(self.dense) - 1)]
        rh = math.radians(h)
        return x + math.cos(rh) * side, z - math.sin(rh) * side


def run(program, start, events, seconds, data):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump({"events": events}, f)
        ride = f.name
    out = subprocess.run([program, "--headless", *start, "--ride", ride, "--max-seconds",
                          f"{seconds:.3f}", "--seed", "1", "--data-dir", data],
                         capture_output=True, text=True).stdout
    os.unlink(ride)
    return json.loads(out.strip().splitlines()[-1])


def main():
    program, level, path_file, out_file = sys.argv[1:5]
    start = ["--level", level]
    if "--bonus" in sys.argv:
        start = ["--bonus-level", sys.argv[sys.argv.index("--bonus") + 1]]
    path = Path(json.load(open(path_file)))
    data = tempfile.mkdtemp()
    events = [{"t": 0.3, "press": "BikeAccelForward"}]
    throttle, steer = True, None
    t, hint = 0.3, 0
    last_yaw = None
    while t < 120:
        t += STEP
        o = run(program, start, events, t, data)
        if o["outcome"] != "running":
            break
        b = o["bike"]
        x, z = b["position"][0], b["position"][2]
        yaw = b.get("yaw", 0)
        speed = b["speed"]
        hint = path.nearest(x, z, hint)
        s = path.dense[hint][0]
        look = int(speed / 2.7 * 1.0 + 8)
        tx, tz = path.point(hint + look, interp(path.sides, s + look))
        want = math.degrees(math.atan2(tx - x, tz - z))
        rate = 0 if last_yaw is None else ((yaw - last_yaw + 540) % 360 - 180) / STEP
        last_yaw = yaw
        # Lead the heading by its turning rate: steering lags the buttons.
        err = (want - (yaw + rate * LEAD) + 540) % 360 - 180
        new_steer = "BikeSteerRight" if err > 2 else "BikeSteerLeft" if err < -2 else None
        if new_steer != steer:
            if steer:
                events.append({"t": round(t, 2), "release": steer})
            if new_steer:
                events.append({"t": round(t, 2), "press": new_steer})
            steer = new_steer
        limit = min(step_value(path.speeds, s + d) for d in (0, speed / 2.7 * 0.8, speed / 2.7 * 1.6))
        new_throttle = speed < limit
        if new_throttle != throttle:
            events.append({"t": round(t, 2), "press" if new_throttle else "release":
                           "BikeAccelForward"})
            throttle = new_throttle
        print(f"t={t:5.1f} s={s:6.1f} pos=({x:7.1f},{z:7.1f}) yaw={yaw:6.1f} err={err:6.1f} "
              f"speed={speed:5.1f} steer={steer} thr={throttle}", flush=True)
    print(json.dumps({k: o.get(k) for k in ("outcome", "stars", "LevelPlayTime", "timeLimit")}))
    json.dump({"description": "", "events": events}, open(out_file, "w"), indent=None)


if __name__ == "__main__":
    main()
