"""Levels 1 to 6 and bonus level 1: python3 tools/course/levels_a.py [PATH_DIR]
(PATH_DIR gets each course's path for the program's autopilot: record_rides.py records the
proof rides with it)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from course import Course, fence, finish, frame  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else None


def done(c, path, speeds=None, sides=None, **extra):
    # Ground far past the course on every side: a bike that leaves the road stays in the world.
    xs = [p[1] for p in c.samples]
    zs = [p[2] for p in c.samples]
    box = (min(xs) - 150, min(zs) - 100, max(xs) + 150, max(zs) + 150)
    c.ground(*box)
    fence(c, *box)
    c.catch((box[0] + box[2]) / 2, (box[1] + box[3]) / 2, box[2] - box[0], box[3] - box[1])
    finish(c, path, OUT, speeds, sides, **extra)


def level01():
    """Straights and two wide bends; coins on the line; one checkpoint."""
    c = Course("Level01")
    c.start()
    c.straight(200).bend(90, 110).straight(140).bend(-90, 110).straight(90)
    c.coins(40, 6, 10)
    c.coins(215, 8, 14)  # around the first bend
    c.checkpoint(380)
    c.coins(400, 6, 10)
    c.coins(565, 8, 14, side=-2)
    c.parking(c.s - 10)
    frame(c, 20, c.s - 20, 45, 22)
    done(c, "levels/level01", speeds=[[0, 999], [190, 100], [370, 999], [520, 100]])


def level02():
    """The first hurdles: each seen from far off, first on one half of the road, then the other."""
    c = Course("Level02")
    c.start()
    c.straight(330).bend(60, 110).straight(200)
    c.coins(30, 5, 10)
    c.piece("pieces/hurdle", 140, side=-2.0)   # keep right
    c.coins(150, 4, 8, side=3)
    c.piece("pieces/hurdle", 250, side=2.0)    # then left
    c.coins(260, 4, 8, side=-3)
    c.checkpoint(300)
    c.piece("pieces/hurdle", 490, side=-2.0)   # after the bend, right again
    c.coins(500, 5, 10, side=3)
    c.parking(c.s - 10)
    frame(c, 20, c.s - 20, 45, 22)
    done(c, "levels/level02", speeds=[[0, 999], [325, 95], [440, 999]],
         sides=[[0, 0], [80, 0], [110, 3.5], [175, 3.5], [215, -3.5], [275, -3.5], [300, 0],
                [440, 0], [465, 3.5], [520, 3.5], [545, 0]])


def level03():
    """A ramp and a small gap: a kicker over a canal; a miss lands in the water."""
    c = Course("Level03")
    c.start()
    c.straight(170)
    kick = c.s
    c.piece("pieces/kicker", kick, name="Kicker")
    c.straight(10, lanes=False)
    gap0 = c.s
    c.skip(8)
    c.straight(150).bend(-90, 110).straight(160)
    c.coins(40, 6, 10)
    c.coins(gap0 + 12, 5, 10)
    c.checkpoint(gap0 + 70)
    c.coins(gap0 + 160, 8, 14, side=-1)
    c.coins(c.s - 120, 6, 10)
    c.parking(c.s - 10)
    # The canal runs across the whole course: the jump is the only way on.
    c.water(-140, gap0, 140, gap0 + 8)
    frame(c, 20, c.s - 20, 45, 22, skip=[(gap0 - 10, gap0 + 15)])
    done(c, "levels/level03", speeds=[[0, 999], [gap0 + 100, 115], [gap0 + 330, 999]],
         lookSeconds=0.9)


def level04():
    """Water beside the road: a quay along a canal, bends with the water on the inside."""
    c = Course("Level04")
    c.start()
    c.straight(260).bend(90, 100).straight(220)
    c.bend(-90, 100).straight(150)
    # Water on the left of the first straight and beyond the second (north of it).
    c.water(-60, -20, -6, 300)
    c.water(100, 366, 300, 420)
    c.coins(30, 6, 10, side=-2)
    c.piece("pieces/hurdle", 200, side=3.0)   # squeezes the line towards the water
    c.coins(210, 3, 8, side=-3)
    c.checkpoint(430)
    c.piece("pieces/hurdle", 520, side=3.0)
    c.coins(530, 3, 8, side=-3)
    c.coins(640, 6, 10)
    c.parking(c.s - 10)
    frame(c, 20, c.s - 20, 45, 20, skip=[(0, 250), (360, 580)])
    done(c, "levels/level04", speeds=[[0, 999], [250, 88], [410, 999], [625, 88], [790, 999]],
         sides=[[0, -1.5], [150, -1.5], [175, -3], [215, -3], [240, 0], [470, 0],
                [495, -3], [535, -3], [555, 0]], lookSeconds=0.9)


def level05():
    """The first spinners, over a causeway with water on both sides: watch the bar, then go."""
    c = Course("Level05")
    c.start()
    # The causeway is 14 m wide: each spinner's 3 m reach leaves a 4 m lane on either side.
    c.straight(150).straight(190, width=14).bend(90, 100).straight(140)
    c.water(-60, 150, -7, 340)
    c.water(7, 150, 60, 340)
    c.coins(30, 6, 10)
    c.checkpoint(140)
    c.piece("props/spinning_bar", 220, name="Spinner0")
    c.coins(240, 3, 8)
    c.piece("props/spinning_bar", 290, name="Spinner1")
    c.coins(420, 6, 10)
    c.parking(c.s - 10)
    frame(c, 20, c.s - 20, 45, 22, skip=[(130, 360)])
    done(c, "levels/level05", speeds=[[0, 999], [170, 82], [330, 88], [480, 999]],
         # Past both bars in the right-hand lane.
         sides=[[0, 0], [170, 0], [200, 5], [310, 5], [335, 0]])


def level06():
    """A narrow bridge over a lake, with a dogleg in the middle."""
    c = Course("Level06")
    c.start()
    c.straight(150)
    b0 = c.s
    # 7 m wide: narrow beside the 12 m roads, yet room for a person's wandering line.
    c.straight(50, width=7, lanes=False).bend(25, 120, width=7).straight(50, width=7, lanes=False)
    c.bend(-25, 120, width=7).straight(30, width=7, lanes=False)
    b1 = c.s
    c.straight(120).bend(-90, 100).straight(120)
    c.water(-80, b0, 140, b1)
    c.coins(30, 6, 10)
    c.piece("pieces/hurdle", 110, side=-2.0)
    c.coins(b0 + 10, 4, 10)
    c.coins(b0 + 110, 4, 10)
    c.checkpoint(b1 + 20)
    c.coins(b1 + 40, 6, 10)
    c.piece("pieces/hurdle", c.s - 60, side=2.0)
    c.parking(c.s - 10)
    frame(c, 20, c.s - 20, 45, 22, skip=[(b0 - 15, b1 + 15)])
    end = c.s
    done(c, "levels/level06", speeds=[[0, 999], [b0 - 10, 60], [b1 + 10, 999], [b1 + 110, 88],
                                       [b1 + 280, 999]],
         sides=[[0, 0], [80, 0], [95, 3], [125, 3], [140, 0], [end - 95, 0], [end - 75, -3],
                [end - 45, -3], [end - 30, 0]])


def bonus01():
    """A coin field: open sand strewn with rows of coins, the bay at the far end; no clock."""
    c = Course("Bonus01")
    c.start()
    c.straight(20).straight(260, surface="sand", width=80)
    for row in range(16):
        s = 30 + row * 15
        for k in range(5):
            c.coins(s, 1, side=-14 + 7 * k + (3.5 if row % 2 else 0))
    c.parking(c.s - 10)
    frame(c, 20, c.s - 10, 40, 52)
    done(c, "levels/bonus01", speeds=[[0, 999]],
         sides=[[0, 0], [40, 0], [70, 10], [110, -10], [150, 10], [190, -10], [230, 0]])


done_levels = [level01, level02, level03, level04, level05, level06, bonus01]

if __name__ == "__main__":
    for f in done_levels:
        f()
