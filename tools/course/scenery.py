"""Scenery that gives a course its place: a town's houses and pavements, a harbour's quay, boats,
cranes and containers, a lake's lighthouse and far hills. Built from a few shapes and colours,
repeated (copies of one shape and material draw together); nothing here uses the hazard colours
(yellow and black stripes, signal red), which belong to what kills.

Each function adds objects to a Course (course.py); positions are world metres, headings degrees.
"""
import math

from course import r3

WALLS = [[0.96, 0.86, 0.7, 1], [0.62, 0.8, 0.93, 1], [0.95, 0.7, 0.66, 1], [0.74, 0.88, 0.66, 1],
         [0.86, 0.8, 0.95, 1], [0.98, 0.95, 0.88, 1]]
ROOFS = [[0.72, 0.4, 0.3, 1], [0.33, 0.4, 0.52, 1]]           # terracotta, slate
BRICK = [[0.72, 0.46, 0.36, 1], [0.64, 0.42, 0.36, 1], [0.78, 0.6, 0.46, 1]]
CONTAINERS = [[0.2, 0.45, 0.75, 1], [0.25, 0.6, 0.45, 1], [0.2, 0.62, 0.66, 1],
              [0.6, 0.5, 0.78, 1], [0.92, 0.93, 0.95, 1]]
HULLS = [[0.95, 0.96, 0.98, 1], [0.2, 0.38, 0.66, 1], [0.22, 0.55, 0.5, 1]]
CONCRETE = [0.78, 0.77, 0.74, 1]
PAVEMENT = [0.83, 0.82, 0.79, 1]
SAND = [0.93, 0.87, 0.7, 1]
STEEL = [0.3, 0.46, 0.72, 1]


def part(name, pos, size, colour, primitive="box", bevel=None, rot=None, collide=False,
         smooth=0.3, emit=None, shadows=True, extra=None):
    mesh = {"primitive": primitive}
    if primitive == "cylinder" or primitive == "sphere" or primitive == "cone":
        mesh.update(extra or {})
    else:
        mesh["size"] = r3(size)
    if bevel:
        mesh["bevel"] = bevel
    mat = {"color": colour, "smoothness": smooth}
    if emit:
        mat["emission"] = emit
        mat["emissionIntensity"] = 0.6
    renderer = {"type": "MeshRenderer", "material": mat}
    if not shadows:
        renderer["castShadows"] = False
    obj = {"name": name, "position": r3(pos),
           "components": [{"type": "MeshFilter", "mesh": mesh}, renderer]}
    if rot:
        obj["rotation"] = r3(rot)
    if collide:
        obj["components"].append({"type": "BoxCollider", "size": r3(size)})
    return obj


def group(c, base, x, z, heading, children, y=0.0):
    obj = {"name": c.uid(base), "position": r3([x, y, z]), "children": children}
    if heading % 360:
        obj["rotation"] = r3([0, heading % 360, 0])
    return c.add(obj)


def house(c, x, z, heading, w=9.0, d=8.0, h=6.0, colour=0, roof=0):
    """A house with a pitched roof; its front faces along `heading` + 90."""
    r = (w + 0.8) / math.sqrt(2)
    body = part(c.uid("House"), [x, h / 2, z], [w, h, d], WALLS[colour % len(WALLS)], bevel=0.2,
                rot=[0, heading % 360, 0], collide=True)
    body["children"] = [part("Roof", [0, h / 2, 0], [r, r, d + 0.6], ROOFS[roof % len(ROOFS)],
                             rot=[0, 0, 45], bevel=0.1)]
    c.add(body)


def lamp(c, x, z):
    pole = part(c.uid("Lamp"), [x, 2.3, z], None, [0.36, 0.38, 0.42, 1], "cylinder",
                extra={"radius": 0.09, "height": 4.6})
    pole["children"] = [part("Light", [0, 2.4, 0], None, [1, 0.96, 0.85, 1], "sphere",
                             emit=[1, 0.9, 0.7, 1], extra={"radius": 0.32}, shadows=False)]
    c.add(pole)


def pavements(c, s0, s1, road_width=12.0, width=3.0):
    """Pale pavements along both edges of the road between s0 and s1 (only to look at: the
    bike rides over them on the ground's collider)."""
    pts = [(s0, *c.at(s0))] + [p for p in c.samples if s0 < p[0] < s1] + [(s1, *c.at(s1))]
    for a, b in zip(pts, pts[1:]):
        length = b[0] - a[0]
        if length < 1:
            continue
        for side in (-1, 1):
            off = side * (road_width / 2 + 0.5 + width / 2)
            h = math.radians((a[3] + b[3]) / 2)
            mx, mz = (a[1] + b[1]) / 2, (a[2] + b[2]) / 2
            x, z = mx + math.cos(h) * off, mz - math.sin(h) * off
            c.add(part(c.uid("Pavement"), [x, 0.03, z], [width, 0.06, length + 0.8], PAVEMENT,
                       rot=[0, (a[3] + b[3]) / 2, 0], shadows=False))


def town(c, s0, s1, every=20.0, offset=16.0, skip=()):
    """Houses along both sides of the path facing it, lamps between them."""
    s, i = s0, 0
    while s <= s1:
        if not any(a <= s <= b for a, b in skip):
            for side in (-1, 1):
                x, z, h = c.at(s, side * offset)
                k = i * 2 + (side > 0)
                house(c, x, z, h + (90 if side > 0 else -90), w=8 + 2 * (k % 3),
                      d=8, h=5 + 2 * ((i + k) % 3), colour=k, roof=(i // 2 + side) % 2)
                if i % 2 == 0:
                    lx, lz, _ = c.at(s + every / 2, side * 9.2)
                    lamp(c, lx, lz)
        s += every
        i += 1


def warehouse(c, x, z, heading, w=14.0, d=24.0, h=8.0, colour=0):
    group(c, "Warehouse", x, z, heading, [
        part("Body", [0, h / 2, 0], [w, h, d], BRICK[colour % len(BRICK)], bevel=0.2,
             collide=True),
        part("Roof", [0, h + 0.2, 0], [w + 0.6, 0.4, d + 0.6], ROOFS[1], bevel=0.1),
        part("Door", [w / 2 + 0.02, 2, 0], [0.1, 4, 5], [0.4, 0.45, 0.5, 1])])


def containers(c, x, z, heading, rows=2, cols=3, layers=2, seed=0):
    """A stack of shipping containers (6 m long), `rows` deep and `cols` along `heading`."""
    kids = []
    n = seed
    for r in range(rows):
        for k in range(cols):
            for l in range(layers - (1 if (r + k + seed) % 3 == 0 else 0)):
                kids.append(part(f"Box{len(kids)}", [r * 2.6, 1.3 + l * 2.62, k * 6.3],
                                 [2.44, 2.6, 6.06], CONTAINERS[n % len(CONTAINERS)], bevel=0.05,
                                 collide=True))
                n += 2
    group(c, "Containers", x, z, heading, kids)


def crane(c, x, z, heading):
    """A harbour crane on four legs, its jib over the water (local +x)."""
    kids = []
    for i, (lx, lz) in enumerate(((-3, -3), (-3, 3), (3, -3), (3, 3))):
        kids.append(part(f"Leg{i}", [lx, 7, lz], [0.7, 14, 0.7], STEEL, collide=True))
    kids += [part("Deck", [0, 14.5, 0], [8, 1.2, 8], STEEL),
             part("Cab", [0, 16.5, 0], [4, 3, 4], [0.92, 0.93, 0.95, 1], bevel=0.2),
             part("Jib", [9, 17.5, 0], [26, 1.0, 1.2], STEEL),
             part("Counter", [-6, 16.5, 0], [3, 2.5, 3], [0.4, 0.42, 0.46, 1])]
    group(c, "Crane", x, z, heading, kids)


def boat(c, x, z, heading, colour=0, length=10.0):
    """A moored boat: hull, cabin and mast, floating at the water's surface."""
    group(c, "Boat", x, z, heading, [
        part("Hull", [0, 0.1, 0], [3.4, 1.3, length], HULLS[colour % len(HULLS)], bevel=0.45),
        part("Deck", [0, 0.8, -length * 0.12], [2.4, 1.3, length * 0.35],
             [0.98, 0.98, 0.98, 1], bevel=0.2),
        part("Mast", [0, 4, length * 0.1], None, [0.85, 0.85, 0.88, 1], "cylinder",
             extra={"radius": 0.1, "height": 7})], y=-0.35)


def quay_wall(c, x0, z0, x1, z1, height=1.0):
    """A concrete quay edge, 1 m high: it stops a bike before the water."""
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    c.add(part(c.uid("Quay"), [cx, height / 2, cz], [abs(x1 - x0) or 1.0, height,
                                                       abs(z1 - z0) or 1.0], CONCRETE,
               collide=True, bevel=0.1))


def lighthouse(c, x, z):
    group(c, "Lighthouse", x, z, 0, [
        part("Tower", [0, 8, 0], None, [0.97, 0.97, 0.97, 1], "cylinder",
             extra={"radius": 2.2, "height": 16}),
        part("Band", [0, 10, 0], None, [0.22, 0.42, 0.72, 1], "cylinder",
             extra={"radius": 2.25, "height": 2.5}),
        part("Gallery", [0, 16.3, 0], None, [0.3, 0.32, 0.36, 1], "cylinder",
             extra={"radius": 2.8, "height": 0.6}),
        part("Lamp", [0, 17.6, 0], None, [1, 0.95, 0.8, 1], "sphere", emit=[1, 0.9, 0.6, 1],
             extra={"radius": 1.4}, shadows=False)])


def hill(c, x, z, radius, height, colour=(0.4, 0.66, 0.38, 1)):
    """A far hill to close the view (outside the fence: never ridden)."""
    c.add({"name": c.uid("Hill"), "position": r3([x, -height * 0.15, z]),
           "scale": r3([radius, height, radius]), "components": [
               {"type": "MeshFilter", "mesh": {"primitive": "sphere", "radius": 1}},
               {"type": "MeshRenderer", "material": {"color": list(colour), "smoothness": 0.1},
                "castShadows": False}]})


def buoys(c, x0, z0, x1, z1, count):
    for i in range(count):
        t = i / max(1, count - 1)
        c.add(part(c.uid("Buoy"), [x0 + (x1 - x0) * t, -0.1, z0 + (z1 - z0) * t], None,
                   [0.95, 0.95, 0.98, 1], "sphere", extra={"radius": 0.6}, shadows=False))


def apron(c, x0, z0, x1, z1, colour=CONCRETE):
    """Paving over the ground (to look at: the ground's collider stays what the bike rides)."""
    c.add(part(c.uid("Apron"), [(x0 + x1) / 2, 0.015, (z0 + z1) / 2],
               [abs(x1 - x0), 0.03, abs(z1 - z0)], colour, shadows=False, smooth=0.2))


def warehouses_along(c, s0, s1, every, offset, side=1, skip=()):
    """Warehouses along one side of the path, their long sides to it."""
    s, i = s0, 0
    while s <= s1:
        if not any(a <= s <= b for a, b in skip):
            x, z, h = c.at(s, side * offset)
            warehouse(c, x, z, h, w=14 + 4 * (i % 2), d=22 + 6 * (i % 3), h=7 + 3 * (i % 2),
                      colour=i)
        s += every
        i += 1
