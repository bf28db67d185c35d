"""The line a rider takes past a course's hazards, for the autopilot's and the pilot's paths of
courses that do not give their own ("sides" in the path: metres right of the centre line).

A hurdle (6 m wide) or a spinning bar (3 m reach either side of its hub) blocks part of the road;
the line passes through the middle of the wider lane it leaves, from 25 m before the hazard to
10 m after it, and eases back to the centre over the next 25 m; between hazards closer than
that (a slalom) it crosses straight from just past one to just before the next, slower. A
pendulum's gate is ridden in one half, a drop hammer's through the middle: their timing is the
rider's to judge.
"""
import math

ROAD_HALF_WIDTH = 6.0  # metres: the courses' 12 m roads
# Metres either side of the centre. A pendulum's ball swings through the middle of its gate: the
# line keeps to one half, where the ball is only for a part of each swing.
REACH = {"pieces/hurdle": 3.0, "props/spinning_bar": 3.0, "props/pendulum": 0.0}
BEFORE, AFTER, EASE = 25.0, 10.0, 25.0  # metres along the path
SETTLE = 20.0  # metres before BEFORE over which the line moves across
# In a slalom (hazards closer than a lane change and back) the line holds until PAST metres
# after one hazard and is across by NEAR metres before the next.
PAST, NEAR = 3.0, 6.0


def project(course, x, z):
    """(s, metres right of the centre line) of the nearest point of the path to (x, z)."""
    best = None
    pts = course.samples
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(b[0] - a[0]))
        for k in range(n + 1):
            t = k / n
            s = a[0] + (b[0] - a[0]) * t
            px, pz = a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t
            d = (px - x) ** 2 + (pz - z) ** 2
            if best is None or d < best[0]:
                h = math.radians(a[3] + (b[3] - a[3]) * t)
                # Right of the heading (x right, z forward): (cos h, -sin h).
                side = (x - px) * math.cos(h) - (z - pz) * math.sin(h)
                best = (d, s, side)
    return best[1], best[2]


def lane(side, reach):
    """The middle of the wider lane a hazard at `side` leaves on the road."""
    left = (-ROAD_HALF_WIDTH, side - reach)
    right = (side + reach, ROAD_HALF_WIDTH)
    wide = max((left, right), key=lambda r: r[1] - r[0])
    return round((wide[0] + wide[1]) / 2, 2)


def hazards_of(course):
    """(s, line) of every hazard along the path, in order."""
    hazards = []
    for child in course.children:
        reach = REACH.get(child.get("template"))
        if reach is None:
            continue
        x, _, z = child["position"]
        s, side = project(course, x, z)
        hazards.append((s, lane(side, reach)))
    return sorted(hazards)


def auto_sides(course):
    hazards = hazards_of(course)
    table = [[0, 0]]
    for i, (s, line) in enumerate(hazards):
        prev = hazards[i - 1] if i else None
        if prev and s - prev[0] < BEFORE + SETTLE + AFTER + EASE:
            # A slalom: straight across from just past the last hazard to just before this one.
            table.append([round(max(s - NEAR, table[-1][0] + 1), 1), line])
        else:
            table.append([round(max(s - BEFORE - SETTLE, table[-1][0]), 1), 0])
            table.append([round(max(s - BEFORE, table[-1][0] + 1), 1), line])
        table.append([round(s + PAST, 1), line])
        nxt = hazards[i + 1][0] if i + 1 < len(hazards) else None
        if nxt is None or nxt - s >= BEFORE + SETTLE + AFTER + EASE:
            table.append([round(s + AFTER, 1), line])
            table.append([round(s + AFTER + EASE, 1), 0])
    return table


SLALOM_SPEED = 55  # HUD units: through hazards closer than a lane change and back
SLALOM_RUN_IN = 40  # metres before the first of them


def auto_speeds(course, speeds):
    """`speeds` (a table of [from s, speed]) no faster than SLALOM_SPEED through each slalom."""
    hazards = hazards_of(course)
    spans, i = [], 0
    gap = BEFORE + SETTLE + AFTER + EASE
    while i < len(hazards):
        j = i
        while j + 1 < len(hazards) and hazards[j + 1][0] - hazards[j][0] < gap:
            j += 1
        if j > i:
            spans.append((round(max(0, hazards[i][0] - SLALOM_RUN_IN), 1),
                          round(hazards[j][0] + PAST, 1)))
        i = j + 1
    if not spans:
        return speeds

    def base(s):
        v = speeds[0][1]
        for at, value in speeds:
            if s >= at:
                v = value
        return v

    cuts = sorted({at for at, _ in speeds} | {a for a, _ in spans} | {b for _, b in spans})
    table = []
    for at in cuts:
        v = base(at)
        if any(a <= at < b for a, b in spans):
            v = min(v, SLALOM_SPEED)
        if not table or table[-1][1] != v:
            table.append([at, v])
    return table
