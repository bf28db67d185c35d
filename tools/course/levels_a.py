"""Levels 1 to 6 and bonus level 1: python3 tools/course/levels_a.py [PATH_DIR]
(PATH_DIR gets each course's path for the program's autopilot: record_rides.py records the
proof rides with it)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from course import Course, fence, finish, frame  # noqa: E402
import scenery as sc  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else None


def done(c, path, speeds=None, sides=None, hills=False, **extra):
    # Ground far past the course on every side: a bike that leaves the road stays in the world.
    xs = [p[1] for p in c.samples]
    zs = [p[2] for p in c.samples]
    box = (min(xs) - 150, min(zs) - 100, max(xs) + 150, max(zs) + 150)
    c.ground(*box)
    fence(c, *box)
    c.catch((box[0] + box[2]) / 2, (box[1] + box[3]) / 2, box[2] - box[0], box[3] - box[1])
    if hills:
        # Green hills just beyond the fence close the view of a lake level.
        x0, z0, x1, z1 = box
        for k in range(3):
            t = (k + 0.5) / 3
            r0, r1 = 110 + 20 * k, 120 + 15 * k
            sc.hill(c, x0 - r0 - 5, z0 + (z1 - z0) * t, r0, 45 + 8 * k)
            sc.hill(c, x1 + r1 + 5, z0 + (z1 - z0) * (1 - t), r1, 50 + 6 * k)
        sc.hill(c, (x0 + x1) / 2, z1 + 165, 160, 55)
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
    # A small town: houses with pitched roofs on both sides, pavements and street lamps.
    sc.pavements(c, 0, c.s)
    sc.town(c, 14, c.s - 14)
    c.trees_along(30, c.s - 30, 40, -30)
    c.trees_along(50, c.s - 30, 40, 30)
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
    # The harbour lies west of the first straight, behind a quay wall: cranes over the water,
    # containers stacked on the quay, boats moored along it; warehouses face it across the road.
    c.water(-148, -90, -32, 470)
    sc.quay_wall(c, -32.6, -90, -31.4, 470)
    for k, z in enumerate(range(-40, 420, 70)):
        sc.crane(c, -27, z, 180)
        sc.containers(c, -24, z + 18, 0, rows=2, cols=3, layers=2 + k % 2, seed=k)
    for k, z in enumerate(range(-60, 460, 32)):
        sc.boat(c, -40 - 8 * (k % 3), z, 8 * ((k % 3) - 1), colour=k, length=9 + 3 * (k % 2))
    sc.apron(c, -31.4, -90, -7, 470)
    # The outer basin, north of the bend and the last straight, with the harbour light.
    c.water(-148, 500, 100, 660)
    sc.quay_wall(c, -148, 499.4, 100.6, 500.6)
    sc.quay_wall(c, 99.4, 500, 100.6, 660)
    for k, x in enumerate(range(-130, 90, 26)):
        sc.boat(c, x, 512 + 6 * (k % 2), 90 + 10 * ((k % 3) - 1), colour=k + 1,
                length=9 + 3 * (k % 2))
    sc.apron(c, -31.4, 470, 99.4, 499.4)
    sc.lighthouse(c, 90, 508)
    sc.warehouses_along(c, 10, 320, 36, 27)
    c.trees_along(350, c.s - 20, 30, 20)
    frame(c, 340, c.s - 20, 45, 22, sides=(-1,))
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
    # A canal quarter: brick warehouses line both banks, boats lie in the canal, paved quays;
    # houses along the road before and after it.
    for side in (-1, 1):
        for k, x in enumerate(range(24, 140, 26)):
            sc.warehouse(c, side * x, gap0 - 14, 90, w=12, d=22, h=8 + 3 * (k % 2),
                         colour=k + (side > 0))
            sc.warehouse(c, side * (x + 8), gap0 + 22, 90, w=12, d=22, h=7 + 3 * ((k + 1) % 2),
                         colour=k + 1)
        for k, x in enumerate(range(30, 130, 36)):
            sc.boat(c, side * x, gap0 + (2.3 if k % 2 else 5.7), 90, colour=k, length=7)
        sc.apron(c, side * 6.5, gap0 - 6, side * 140, gap0)
        sc.apron(c, side * 6.5, gap0 + 8, side * 140, gap0 + 12)
    sc.pavements(c, 0, gap0 - 12)
    sc.town(c, 14, gap0 - 34)
    frame(c, gap0 + 40, c.s - 20, 40, 22)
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
    # A working quay: boats moored along the water's edge, cranes reaching over the road,
    # containers and warehouses on the land side.
    for k, z in enumerate(range(10, 290, 28)):
        sc.boat(c, -15 - 6 * (k % 2), z, 4 * ((k % 3) - 1), colour=k, length=9 + 3 * (k % 2))
    for k, z in enumerate(range(40, 260, 75)):
        sc.crane(c, 16, z, 180)
        sc.containers(c, 28, z + 20, 0, rows=3, cols=2, layers=2 + k % 2, seed=k)
    sc.apron(c, 7, -20, 60, 250)
    for k, x in enumerate(range(130, 300, 30)):
        sc.boat(c, x, 380 + 10 * (k % 2), 90, colour=k + 1, length=10)
    frame(c, 20, c.s - 20, 45, 20, skip=[(0, 250), (360, 580)])
    sc.warehouses_along(c, 400, 560, 40, 26, side=1)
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
    # A lake on both sides of the causeway: buoys line it, boats sail beyond, a lighthouse
    # stands on the far shore and green hills close the view.
    sc.buoys(c, -10, 158, -10, 332, 9)
    sc.buoys(c, 10, 158, 10, 332, 9)
    for k, (x, z) in enumerate(((-30, 190), (34, 230), (-42, 280), (40, 310), (-22, 320))):
        sc.boat(c, x, z, 30 * k, colour=k, length=8 + 2 * (k % 2))
    sc.lighthouse(c, -30, 362)
    for x0, x1 in ((-66, -60), (60, 66)):
        sc.apron(c, x0, 144, x1, 346, colour=sc.SAND)
    sc.apron(c, -66, 340, 66, 346, colour=sc.SAND)
    sc.apron(c, -66, 144, 66, 150, colour=sc.SAND)
    # A lakeside village at the start, woods along the shore road after the causeway.
    sc.pavements(c, 0, 125)
    sc.town(c, 14, 110, every=24)
    c.trees_along(370, c.s - 20, 18, -14)
    c.trees_along(380, c.s - 20, 22, 15)
    done(c, "levels/level05", speeds=[[0, 999], [170, 82], [330, 88], [480, 999]],
         # Past both bars in the right-hand lane.
         sides=[[0, 0], [170, 0], [200, 5], [310, 5], [335, 0]], hills=True)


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
    # A lake crossed by the narrow bridge: buoys mark its line, boats lie off it, a lighthouse
    # on the point, hills beyond.
    for s0 in range(int(b0) + 10, int(b1) - 5, 24):
        for side in (-1, 1):
            x, z, _ = c.at(s0, side * 7.5)
            c.add(sc.part(c.uid("Buoy"), [x, -0.1, z], None, [0.95, 0.95, 0.98, 1], "sphere",
                          extra={"radius": 0.6}, shadows=False))
    for k, (x, z) in enumerate(((-40, 190), (60, 200), (-55, 290), (90, 260), (110, 320))):
        sc.boat(c, x, z, 40 * k, colour=k, length=9)
    sc.lighthouse(c, 128, 160)
    sc.apron(c, -86, b0 - 6, 146, b0, colour=sc.SAND)
    sc.apron(c, -86, b1, 146, b1 + 6, colour=sc.SAND)
    sc.apron(c, -86, b0, -80, b1, colour=sc.SAND)
    sc.apron(c, 140, b0, 146, b1, colour=sc.SAND)
    # A village on the near shore, woods on the far one.
    sc.pavements(c, 0, b0 - 8)
    sc.town(c, 14, b0 - 20, every=24)
    c.trees_along(b1 + 15, c.s - 20, 18, -15)
    c.trees_along(b1 + 25, c.s - 20, 22, 15)
    end = c.s
    done(c, "levels/level06", speeds=[[0, 999], [b0 - 10, 60], [b1 + 10, 999], [b1 + 110, 88],
                                       [b1 + 280, 999]],
         # Across to each hurdle's open lane over 30-40 m: at these speeds a shorter change
         # of line is more than a thumb on the buttons can steer.
         sides=[[0, 0], [60, 0], [92, 3], [125, 3], [140, 0], [end - 130, 0], [end - 90, -3.5],
                [end - 45, -3.5], [end - 30, 0]], hills=True)


def bonus01():
    """A coin field to cross: a hedge splits the sand in two from the fence to near its far end;
    the bay is back at the start on the other side, so the run goes up one half, round the
    hedge's end and down the other, through rows of coins; no clock."""
    c = Course("Bonus01")
    c.start()
    c.straight(20)
    field = (-40, 20, 110, 270)   # x0, z0, x1, z1 of the sand
    x0, z0, x1, z1 = field
    c.slab("sand", (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0, 0, y=-0.17,
           tiling=[(x1 - x0) / 10, (z1 - z0) / 10])
    c.skip(190).turn(180, 35).skip(160)
    # Rows of coins across each half, offset row to row, and an arc of them round the turn.
    for row in range(12):
        z = 45 + row * 16
        for k in range(4):
            dx = -21 + 14 * k + (7 if row % 2 else 0)
            c.coin_at(dx if dx < 30 else dx - 56, z)
            c.coin_at(70 + dx if 70 + dx < 106 else 70 + dx - 56, z + 8)
    for k in range(9):
        x, z, _ = c.at(210 + k * 11)
        c.coin_at(x, z)
    c.parking(c.s - 10)
    # The hedge runs from the fence to 40 m short of the field's end.
    hx = 35
    c.add({"name": "Divide", "template": "pieces/hedge", "position": [hx, 0, (-100 + 230) / 2],
           "scale": [1.4, 1, 330]})
    frame(c, 20, 200, 40, 62, sides=(-1,))
    for z in range(40, 260, 40):
        c.block(140, z, 12, 10 + 4 * ((z // 40) % 3), 12, colour=z // 40)
    c.trees_along(30, 190, 20, -50)
    for z in range(30, 240, 22):
        c.tree(hx - 4, z + 6, 1.2)
        c.tree(hx + 4, z - 5, 1.1)
    done(c, "levels/bonus01", speeds=[[0, 999], [170, 55], [330, 999]],
         # Up through the left half's second column of coins, down the right half's third.
         sides=[[0, 0], [30, 7], [195, 7], [215, 0], [325, 0], [340, -7], [430, -7], [455, 0]])


done_levels = [level01, level02, level03, level04, level05, level06, bonus01]

if __name__ == "__main__":
    for f in done_levels:
        f()
