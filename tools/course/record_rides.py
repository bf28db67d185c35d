"""Records the proof rides of tests/rides with the program's human-like pilot, and checks them.

  python3 tools/course/record_rides.py PROGRAM [NAME ...]

NAME is a ride (level05-3stars, level02-hurdle, bonus1-clear) or a course (level05: all of its
rides); by default every ride of tests/rides whose course has a path in tools/course/paths
(written by the course generators). Every ride is played as a person could play it: the pilot
(motorbike --autopilot PATH --pilot SKILL --seed N --record-ride RIDE) holds each press at
least 0.15 s and decides at most ten times a second.

  levelNN-3stars  the expert pilot, the first seed whose ride wins three stars with no press
                  under 0.15 s and at most 4 events a second (failing that, the expert with a
                  calmer thumb: a tap at most every 0.5 s, its speed let wander more)
  bonusN-clear    the expert pilot, the first seed that reaches the bay
  levelNN-sea, -hurdle, -crash, -timeout
                  the first pilot run that loses that way: the pilots' own mistakes first
                  (novice, then casual, seeds 1 to 20), then the pilot on a path it misjudges
                  on purpose (its line moved sideways or mirrored, its speeds raised, a timid
                  pace; for -timeout, a rider who stops; for -crash, a line far off the road)

Each ride is kept only once its replay, run as the suite runs it (tests/rides/ride_check.cmake:
--seed 1, the level's limit plus 4 s), ends as its name says.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RIDES = os.path.join(ROOT, "tests", "rides")
PATHS = os.path.join(HERE, "paths")
MIN_HOLD_MS = 150
MAX_EVENTS_PER_SECOND = 4
SEEDS = range(1, 41)
# How the pilot tells the loss a ride's name promises (its outcome's "pilot" / "lost" / "cause").
CAUSE = {"sea": "water", "hurdle": "hurdle", "timeout": "time", "crash": "crash"}


def limits():
    with open(os.path.join(ROOT, "assets", "levels.json")) as f:
        return [e["timeLimit"] for e in json.load(f)["levels"]]


def start_args(course):
    kind, number = re.match(r"(level|bonus)(\d+)", course).groups()
    if kind == "bonus":
        return ["--bonus-level", str(int(number))]
    return ["--level", str(int(number) - 1)]


def run(program, args, data):
    shutil.rmtree(data, ignore_errors=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    out = subprocess.run([program, "--headless", *args, "--data-dir", data], capture_output=True,
                         text=True, env=env).stdout
    lines = out.strip().splitlines()
    return json.loads(lines[-1]) if lines else {}


def playable(ride_file):
    """No press under 0.15 s and at most 4 events a second; (ok, why)."""
    with open(ride_file) as f:
        events = json.load(f)["events"]
    times = [round(e["t"] * 1000) for e in events]
    down = {}
    for e, ms in zip(events, times):
        if "press" in e:
            down[e["press"]] = ms
        elif "release" in e and e["release"] in down:
            held = ms - down.pop(e["release"])
            if held < MIN_HOLD_MS:
                return False, f"{e['release']} held {held} ms"
    span = times[-1] - times[0] if times else 0
    if not events or len(events) * 1000 > MAX_EVENTS_PER_SECOND * span:
        return False, f"{len(events)} events in {span} ms"
    return True, f"{len(events)} events in {span / 1000:.1f} s"


def as_named(what, o):
    """Whether a replay's outcome line is what the ride's name promises (as ride_check.cmake
    checks it)."""
    if not o or o.get("errors") or o.get("ride_errors"):
        return False
    screens = o.get("screens", [])
    bike = o.get("bike") or {}
    height = (bike.get("position") or [0, 0, 0])[1]
    if what == "clear":
        return o.get("outcome") == "won" and "BonusLevelClearMenu(Clone)" in screens
    if what == "3stars":
        return o.get("outcome") == "won" and o.get("stars") == 3 and \
            "LevelClearMenu(Clone)" in screens
    if o.get("outcome") != "lost" or "LevelFailMenu(Clone)" not in screens:
        return False
    reason = o.get("gameOverReason")
    if what == "timeout":
        return reason == 0
    if reason != 1:
        return False
    if what == "sea":
        return height < 0
    if what == "hurdle":
        return height >= 0 and bike.get("crashes", 0) < 2
    if what == "crash":
        return bike.get("crashes") == 2 and o.get("LivesLeft") == 0 and height >= 0
    return False


def variants(path, what):
    """The path as a pilot misjudges it on purpose, for a ride that must lose that way."""
    with open(path) as f:
        base = json.load(f)

    def moved(d):
        p = json.loads(json.dumps(base))
        p["sides"] = [[s, v + d] for s, v in p.get("sides", [[0, 0]])]
        # Ease into the mistake from the start line, so the first stretch is still ridden.
        p["sides"] = [[0, 0], [40, 0]] + [[max(s, 60), v] for s, v in p["sides"]]
        p["sides"].sort(key=lambda e: e[0])
        return p

    out = []
    if what == "timeout":
        p = json.loads(json.dumps(base))
        p["end"] = 60
        out.append(("a rider who stops after 60 m", p))
        return out
    drifts = (20, -20, 28, -28, 35, -35) if what == "crash" else (3, -3, 5, -5, 7, -7, 10, -10)
    for d in drifts:
        out.append((f"its line {d:+} m off", moved(d)))
    mirrored = json.loads(json.dumps(base))
    mirrored["sides"] = [[s, -v] for s, v in mirrored.get("sides", [[0, 0]])]
    out.append(("its line mirrored", mirrored))
    fast = json.loads(json.dumps(base))
    fast["speeds"] = [[s, v * 1.4 if v < 900 else v] for s, v in fast.get("speeds", [[0, 999]])]
    out.append(("its speeds 1.4 x", fast))
    # Too slow for a jump: short of the far side.
    slow = json.loads(json.dumps(base))
    slow["speeds"] = [[0, 45]]
    out.append(("a timid 45 all the way", slow))
    return out


def record(program, name, work):
    m = re.match(r"^(level\d\d)-(3stars|sea|hurdle|timeout|crash)$|^bonus(\d)-clear$", name)
    if not m:
        print(f"{name}: not a ride name")
        return False
    course = m.group(1) or f"bonus{int(m.group(3)):02d}"
    what = m.group(2) or "clear"
    path = os.path.join(PATHS, course + ".json")
    if not os.path.exists(path):
        print(f"{name}: no path {path} (run the course's generator)")
        return False
    start = start_args(course)
    if what == "clear":
        seconds = 240
    else:
        seconds = limits()[int(course[5:]) - 1] + 4
    candidates = []
    if what in ("3stars", "clear"):
        candidates = [("expert", s, "its own line", path) for s in SEEDS]
        # Where no seed's ride keeps to 4 events a second, the expert with a calmer thumb.
        calm = json.load(open(path))
        calm["pilot"] = {"expert": {"tapEverySeconds": 0.5, "speedBandHud": 8}}
        calm_file = os.path.join(work, f"{name}-calm.json")
        with open(calm_file, "w") as f:
            json.dump(calm, f)
        candidates += [("expert", s, "a calmer thumb (a tap at most every 0.5 s)", calm_file)
                       for s in SEEDS]
    else:
        for skill in ("novice", "casual"):
            candidates += [(skill, s, "its own mistakes", path) for s in range(1, 21)]
        for i, (why, p) in enumerate(variants(path, what)):
            file = os.path.join(work, f"{name}-variant{i}.json")
            with open(file, "w") as f:
                json.dump(p, f)
            candidates += [(skill, s, why, file) for skill in ("casual", "novice")
                           for s in (1, 2, 3)]
    target = os.path.join(RIDES, name + ".json")
    for skill, seed, why, file in candidates:
        ride = os.path.join(work, name + ".json")
        o = run(program, [*start, "--autopilot", file, "--pilot", skill, "--seed", str(seed),
                          "--record-ride", ride, "--max-seconds", str(seconds), "--until-decided"],
                os.path.join(work, "record"))
        if what in ("3stars", "clear") and o.get("outcome") != "won":
            continue
        lost = (o.get("pilot") or {}).get("lost") or {}
        if what not in ("3stars", "clear") and lost.get("cause") != CAUSE[what]:
            continue
        ok, how = playable(ride)
        if what == "3stars" and not ok:
            continue
        replay = run(program, [*start, "--ride", ride, "--max-seconds", str(seconds),
                               "--seed", "1"], os.path.join(work, "replay"))
        if not as_named(what, replay):
            continue
        shutil.copyfile(ride, target)
        extra = ""
        if what == "3stars":
            extra = f", {seconds - 4 - replay['LevelPlayTime']:.1f} s of {seconds - 4}"
        print(f"{name}: the {skill} pilot, seed {seed}, {why}: {how}{extra}")
        return True
    print(f"{name}: NOT RECORDED: no pilot run of {len(candidates)} tried ends as the name says")
    return False


def main():
    program = sys.argv[1]
    wanted = sys.argv[2:]
    existing = sorted(f[:-5] for f in os.listdir(RIDES) if f.endswith(".json"))
    names = []
    for w in wanted or existing:
        if re.match(r"^(level\d\d|bonus\d)$", w):
            names += [n for n in existing if n.startswith(w + "-")]
        else:
            names.append(w)
    if not wanted:
        def course_of(n):
            m = re.match(r"^(level\d\d)-|^bonus(\d)-", n)
            return m.group(1) or f"bonus{int(m.group(2)):02d}"
        names = [n for n in names
                 if os.path.exists(os.path.join(PATHS, course_of(n) + ".json"))]
    work = tempfile.mkdtemp()
    failed = [n for n in names if not record(program, n, work)]
    shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("not recorded: " + ", ".join(failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
