"""Builds level templates (assets/templates/levels/*.json) from a short description in Python.

A course is a path of road pieces laid end to end (straights and bends of a given radius, on any
of the four surfaces), with things placed along it by distance and sideways offset: coins,
checkpoints, hurdles, spinners, ramps, the parking bay. Around it: ground slabs with holes where
water lies, water pools, buildings and trees. The generated file is a plain list of placed
pieces; rerun the level's script after changing it.

Angles are degrees; a heading of 0 is the world's +z (the way the bike starts), 90 is +x.
Distances are metres (world units). Positive sideways offsets are to the right of the path.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lines import auto_sides, auto_speeds  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ROAD_TOP = 0.03     # top of a road slab (the ground's top is 0)
SLAB_DEPTH = 0.4    # thickness of road and ground slabs
BEND_STEP = 7.5     # degrees of bend per road segment

PALETTE = [[0.96, 0.8, 0.62, 1], [0.55, 0.78, 0.95, 1], [0.95, 0.55, 0.6, 1],
           [0.7, 0.9, 0.6, 1], [0.85, 0.75, 0.95, 1], [0.96, 0.93, 0.82, 1]]
ROOF = [0.95, 0.95, 0.96, 1]


def r3(v):
    return [round(float(x), 3) for x in v]


class Course:
    def __init__(self, name, heading=0.0, start=(0.0, 0.0)):
        self.name = name
        self.children = []
        self.x, self.z = start
        self.heading = heading
        self.s = 0.0
        self.samples = [(0.0, self.x, self.z, heading)]  # (distance, x, z, heading)
        self.counts = {}
        self.holes = []
        self.bends = []  # (s_from, s_to, radius): where the path turns, for its target speeds

    # -- naming ----------------------------------------------------------------------------
    def uid(self, base):
        n = self.counts.get(base, 0)
        self.counts[base] = n + 1
        return f"{base}{n}"

    def add(self, obj):
        self.children.append(obj)
        return obj

    # -- the path --------------------------------------------------------------------------
    @staticmethod
    def direction(heading):
        h = math.radians(heading)
        return math.sin(h), math.cos(h)

    def at(self, s, side=0.0):
        """World (x, z, heading) at distance s along the path, `side` metres to the right."""
        pts = self.samples
        if s <= pts[0][0]:
            d, x, z, h = pts[0]
            dx, dz = self.direction(h)
            x, z = x + dx * (s - d), z + dz * (s - d)
        else:
            for a, b in zip(pts, pts[1:]):
                if s <= b[0]:
                    t = (s - a[0]) / (b[0] - a[0]) if b[0] > a[0] else 0
                    x = a[1] + (b[1] - a[1]) * t
                    z = a[2] + (b[2] - a[2]) * t
                    h = a[3] + (b[3] - a[3]) * t
                    break
            else:
                d, x, z, h = pts[-1]
                dx, dz = self.direction(h)
                x, z = x + dx * (s - d), z + dz * (s - d)
        rh = math.radians(h)
        return x + math.cos(rh) * side, z - math.sin(rh) * side, h

    def slab(self, surface, cx, cz, width, length, heading, y=None, texture=None, tiling=None):
        y = -SLAB_DEPTH / 2 + ROAD_TOP if y is None else y
        mat = {}
        if texture:
            mat["texture"] = texture
        if tiling:
            mat["tiling"] = r3(tiling)
        obj = {"name": self.uid(surface.capitalize()), "template": "surfaces/" + surface,
               "position": r3([cx, y, cz]), "scale": r3([width, SLAB_DEPTH, length])}
        if heading:
            obj["rotation"] = r3([0, heading, 0])
        if mat:
            obj["components"] = [{"type": "MeshRenderer", "material": mat}]
        return self.add(obj)

    def straight(self, length, surface="street", width=12.0, lanes=True):
        dx, dz = self.direction(self.heading)
        cx, cz = self.x + dx * length / 2, self.z + dz * length / 2
        if surface == "street":
            self.slab(surface, cx, cz, width, length, self.heading,
                      texture="lane" if lanes else "asphalt",
                      tiling=[1, length / 12] if lanes else [width / 12, length / 12])
        else:
            self.slab(surface, cx, cz, width, length, self.heading,
                      tiling=[width / 10, length / 10])
        self.x += dx * length
        self.z += dz * length
        self.s += length
        self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    def bend(self, angle, radius, surface="street", width=12.0):
        """A bend of `angle` degrees (positive right) on a centre line of `radius` metres."""
        steps = max(1, int(math.ceil(abs(angle) / BEND_STEP - 1e-6)))
        step = angle / steps
        self.bends.append((self.s, self.s + radius * math.radians(abs(angle)), radius))
        chord = 2 * radius * math.sin(math.radians(abs(step)) / 2)
        # Long enough that the outer edges of neighbouring segments meet.
        length = chord + width * math.tan(math.radians(abs(step)) / 2)
        for i in range(steps):
            mid = self.heading + step / 2
            dx, dz = self.direction(mid)
            cx, cz = self.x + dx * chord / 2, self.z + dz * chord / 2
            y = -SLAB_DEPTH / 2 + ROAD_TOP + (0.003 if i % 2 else 0)
            if surface == "street":
                self.slab(surface, cx, cz, width, length, mid, y=y, texture="asphalt",
                          tiling=[width / 12, length / 12])
            else:
                self.slab(surface, cx, cz, width, length, mid, y=y,
                          tiling=[width / 10, length / 10])
            self.x += dx * chord
            self.z += dz * chord
            self.heading += step
            self.s += radius * math.radians(abs(step))
            self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    def skip(self, length):
        """Leaves a gap in the road (a jump over water, say) of `length` metres."""
        dx, dz = self.direction(self.heading)
        self.x += dx * length
        self.z += dz * length
        self.s += length
        self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    # -- kerbed roads ------------------------------------------------------------------------
    # Levels 7 on lay their road as slabs a little longer than their stretch, so neighbours
    # overlap, alternately 4 mm higher so no two coplanar faces fight; straights get red and
    # white kerbs on both edges.
    def _road_slab(self, surface, cx, cz, width, length, heading, tiling, lane):
        y = -0.17 + 0.004 * (self.counts.get("Road", 0) % 2)
        mat = {"tiling": tiling}
        if lane:
            mat["texture"] = "lane"
        obj = {"name": self.uid("Road"), "template": "surfaces/" + surface,
               "position": r3([cx, y, cz])}
        if abs(heading) > 1e-9:
            obj["rotation"] = [0, round(heading, 3), 0]
        obj["scale"] = [width, 0.4, round(length, 3)]
        obj["components"] = [{"type": "MeshRenderer", "material": mat}]
        return self.add(obj)

    def road(self, length, width=12, surface="street", kerbs=True):
        """A straight of `length` metres with kerbs on both edges."""
        dx, dz = self.direction(self.heading)
        cx, cz = self.x + dx * length / 2, self.z + dz * length / 2
        slab = length + 0.6
        street = surface == "street"
        self._road_slab(surface, cx, cz, width, slab, self.heading,
                        [1, round(slab / 12, 3)] if street else r3([width / 6, slab / 6]), street)
        if kerbs:
            rh = math.radians(self.heading)
            for side in (-1, 1):
                off = side * (width / 2 + 0.4)
                obj = {"name": self.uid("Kerb"), "template": "pieces/kerb",
                       "position": [round(cx + math.cos(rh) * off, 3), 0,
                                    round(cz - math.sin(rh) * off, 3)]}
                if abs(self.heading) > 1e-9:
                    obj["rotation"] = [0, round(self.heading, 3), 0]
                obj["scale"] = [1, 1, length]
                obj["children"] = [{"name": "Strip", "components": [
                    {"type": "MeshRenderer", "material": {"tiling": [1, round(length / 4, 3)]}}]}]
                self.add(obj)
        self.x += dx * length
        self.z += dz * length
        self.s += length
        self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    def curve(self, angle, radius, width=12, surface="street", steps=None):
        """A bend of `angle` degrees (positive right) on a centre line of `radius` metres, in
        segments of at most 6 degrees, each centred on the arc and long enough to meet its
        neighbours at the outer edge."""
        steps = steps or max(1, int(math.ceil(abs(angle) / 6 - 1e-9)))
        step = angle / steps
        self.bends.append((self.s, self.s + radius * math.radians(abs(angle)), radius))
        turn = 1 if angle > 0 else -1
        h0 = self.heading
        r0 = math.radians(h0)
        # The bend's centre: `radius` to the inside of the start.
        ox = self.x + turn * radius * math.cos(r0)
        oz = self.z - turn * radius * math.sin(r0)

        def point(h):
            rh = math.radians(h)
            return ox - turn * radius * math.cos(rh), oz + turn * radius * math.sin(rh)

        length = 2 * (radius + width / 2) * math.tan(math.radians(abs(step)) / 2) + 0.3
        for i in range(steps):
            mid = h0 + step * (i + 0.5)
            cx, cz = point(mid)
            self._road_slab(surface, cx, cz, round(width + 0.2, 3), length, mid,
                            r3([width / 6, length / 6]), False)
            self.heading = h0 + step * (i + 1)
            self.x, self.z = point(self.heading)
            self.s += radius * math.radians(abs(step))
            self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    def turn(self, angle, radius, step=7.5):
        """The path turns `angle` degrees (positive right) on `radius` metres without laying a
        road (across an open field, say)."""
        steps = max(1, int(math.ceil(abs(angle) / step - 1e-6)))
        da = angle / steps
        self.bends.append((self.s, self.s + radius * math.radians(abs(angle)), radius))
        for _ in range(steps):
            chord = 2 * radius * math.sin(math.radians(abs(da)) / 2)
            dx, dz = self.direction(self.heading + da / 2)
            self.x += dx * chord
            self.z += dz * chord
            self.heading += da
            self.s += radius * math.radians(abs(da))
            self.samples.append((self.s, self.x, self.z, self.heading))
        return self

    # -- things along the path -------------------------------------------------------------
    def piece(self, template, s, side=0.0, turn=0.0, name=None, y=0.0, extra=None):
        x, z, h = self.at(s, side)
        obj = {"name": name or self.uid(template.split("/")[-1].title().replace("_", "")),
               "template": template, "position": r3([x, y, z])}
        if (h + turn) % 360:
            obj["rotation"] = r3([0, (h + turn) % 360, 0])
        if extra:
            obj.update(extra)
        return self.add(obj)

    def start(self):
        return self.piece("pieces/start", 0, name="Start")

    def coins(self, s0, count, spacing=8.0, side=0.0, side_end=None):
        """A line of coins from distance s0; the offset may drift from `side` to `side_end`."""
        side_end = side if side_end is None else side_end
        for i in range(count):
            t = i / (count - 1) if count > 1 else 0
            x, z, _ = self.at(s0 + i * spacing, side + (side_end - side) * t)
            self.add({"name": self.uid("Coin"), "template": "pieces/coin",
                      "position": r3([x, 1.1, z])})

    def coin_at(self, x, z, y=1.1):
        self.add({"name": self.uid("Coin"), "template": "pieces/coin", "position": r3([x, y, z])})

    def checkpoint(self, s):
        return self.piece("pieces/checkpoint", s, name=self.uid("Checkpoint"))

    def parking(self, s):
        return self.piece("pieces/parking_bay", s, name="Parking")

    # -- water and ground ------------------------------------------------------------------
    def water(self, x0, z0, x1, z1):
        """A pool of "Sea" water over a floor filling the axis-aligned box; the ground gets a
        hole there."""
        cx, cz, w, d = (x0 + x1) / 2, (z0 + z1) / 2, abs(x1 - x0), abs(z1 - z0)
        self.holes.append((min(x0, x1), min(z0, z1), max(x0, x1), max(z0, z1)))
        return self.add({"name": self.uid("Water"), "template": "pieces/water",
                         "position": r3([cx, 0, cz]), "scale": r3([w / 20, 1, d / 40])})

    def catch(self, cx, cz, width, depth):
        """The floor under the whole course: a "Sea" trigger (a fall that gets here loses the
        run at once) above a floor, 3 to 7 m below the ground, under the water basins."""
        return self.add({"name": "SafetyFloor", "tag": "Sea", "layer": 2,
                         "position": r3([cx, -4, cz]), "components": [
                             {"type": "BoxCollider", "isTrigger": True,
                              "size": r3([width, 2, depth])}],
                         "children": [{"name": "Floor", "layer": 2, "position": [0, -2, 0],
                                       "components": [{"type": "BoxCollider",
                                                       "size": r3([width, 2, depth])}]}]})

    def ground(self, x0, z0, x1, z1, surface="grass"):
        """Ground slabs (top at 0) over the box, leaving out the water holes."""
        x0, x1 = min(x0, x1), max(x0, x1)
        z0, z1 = min(z0, z1), max(z0, z1)
        holes = [h for h in self.holes if h[0] < x1 and h[2] > x0 and h[1] < z1 and h[3] > z0]
        xs = sorted({x0, x1, *[max(x0, min(x1, v)) for h in holes for v in (h[0], h[2])]})
        zs = sorted({z0, z1, *[max(z0, min(z1, v)) for h in holes for v in (h[1], h[3])]})

        def free(ax, az, bx, bz):
            mx, mz = (ax + bx) / 2, (az + bz) / 2
            return not any(h[0] < mx < h[2] and h[1] < mz < h[3] for h in holes)

        for j in range(len(zs) - 1):
            i = 0
            while i < len(xs) - 1:
                if not free(xs[i], zs[j], xs[i + 1], zs[j + 1]):
                    i += 1
                    continue
                k = i
                while k + 1 < len(xs) - 1 and free(xs[k + 1], zs[j], xs[k + 2], zs[j + 1]):
                    k += 1
                ax, bx, az, bz = xs[i], xs[k + 1], zs[j], zs[j + 1]
                w, d = bx - ax, bz - az
                self.add({"name": self.uid("Ground"), "template": "surfaces/" + surface,
                          "position": r3([(ax + bx) / 2, -SLAB_DEPTH / 2, (az + bz) / 2]),
                          "scale": r3([w, SLAB_DEPTH, d]),
                          "components": [{"type": "MeshRenderer",
                                          "material": {"tiling": r3([w / 10, d / 10])}}]})
                i = k + 1

    # -- scenery ---------------------------------------------------------------------------
    def block(self, x, z, w, h, d, colour=0, turn=0.0):
        c = PALETTE[colour % len(PALETTE)]
        obj = {"name": self.uid("Block"), "position": r3([x, h / 2, z]),
               "components": [
                   {"type": "MeshFilter", "mesh": {"primitive": "box", "size": r3([w, h, d]),
                                                   "bevel": 0.25}},
                   {"type": "MeshRenderer", "material": {"color": c, "smoothness": 0.3}},
                   {"type": "BoxCollider", "size": r3([w, h, d])}],
               "children": [{"name": "Roof", "position": r3([0, h / 2 + 0.15, 0]), "components": [
                   {"type": "MeshFilter", "mesh": {"primitive": "box",
                                                   "size": r3([w + 0.4, 0.3, d + 0.4]),
                                                   "bevel": 0.1}},
                   {"type": "MeshRenderer", "material": {"color": ROOF, "smoothness": 0.35}}]}]}
        if turn:
            obj["rotation"] = r3([0, turn, 0])
        return self.add(obj)

    def tree(self, x, z, scale=1.0):
        obj = {"name": self.uid("Tree"), "template": "pieces/tree", "position": r3([x, 0, z])}
        if scale != 1.0:
            obj["scale"] = r3([scale] * 3)
        return self.add(obj)

    def trees_along(self, s0, s1, every, side, scale=1.0):
        s = s0
        i = 0
        while s <= s1:
            x, z, _ = self.at(s, side)
            self.tree(x, z, scale * (1.0 + 0.15 * ((i * 7) % 3)))
            s += every
            i += 1

    # -- output ----------------------------------------------------------------------------
    def write(self, path):
        doc = {"name": self.name, "children": self.children}
        full = os.path.join(ROOT, "assets", "templates", path + ".json")
        lines = ['{', f'  "name": {json.dumps(self.name)},',
                 f'  "generatedBy": {json.dumps(generator())},', '  "children": [']
        for i, c in enumerate(self.children):
            lines.append("    " + json.dumps(c) + ("," if i + 1 < len(self.children) else ""))
        lines += ["  ]", "}"]
        with open(full, "w") as f:
            f.write("\n".join(lines) + "\n")
        if VERBOSE:
            print(f"{full}: {len(self.children)} pieces, path {self.s:.0f} m")
        return doc


def write_path(course, file, speeds=None, sides=None, **extra):
    """The centre line with the speed (HUD units) and the sideways line to ride, for the
    program's autopilot (motorbike --autopilot FILE --record-ride RIDE); `extra` adds its other
    fields (nos, brakes, start, lookSeconds, leadSeconds, traceSeconds)."""
    doc = {"generatedBy": generator(), "samples": [r3(p) for p in course.samples],
           "speeds": speeds or auto_speeds(course, bend_speeds(course)),
           "sides": sides or auto_sides(course)}
    doc.update(extra)
    with open(file, "w") as f:
        json.dump(doc, f)
        f.write("\n")


def bend_speeds(course):
    """Target speeds (HUD units) from the path's bends alone: flat out on straights, and from
    40 m before each bend to its end no faster than its radius allows (a centre line of at
    least 0.8 x the speed, in metres)."""
    out = [[0, 999]]
    for s0, s1, radius in course.bends:
        out += [[round(max(0.0, s0 - 40), 3), round(radius / 0.8)], [round(s1, 3), 999]]
    return out


VERBOSE = False
PATHS = os.path.join(ROOT, "tools", "course", "paths")


def generator():
    """The script that writes the file, from the repository's root."""
    return os.path.relpath(os.path.abspath(sys.argv[0]), ROOT).replace(os.sep, "/")


def finish(course, path, out_dir=None, speeds=None, sides=None, **extra):
    """Writes the level template and the path the autopilot and the pilot ride (beside the
    generators in tools/course/paths, and into `out_dir` too when given)."""
    course.write(path)
    # The bike has settled on its wheels by 1 s: a ride started then replays the same when
    # started a little later.
    extra.setdefault("start", 1.0)
    name = os.path.basename(path) + ".json"
    os.makedirs(PATHS, exist_ok=True)
    for folder in [PATHS] + ([out_dir] if out_dir else []):
        write_path(course, os.path.join(folder, name), speeds, sides, **extra)


def frame(course, s0, s1, every, offset, skip=(), sides=(-1, 1)):
    """Scenery along both sides of the path: buildings and trees `offset` metres out, left out
    where `skip` (a list of (s_from, s_to)) says (water, say)."""
    s, i = s0, 0
    while s <= s1:
        if not any(a <= s <= b for a, b in skip):
            for side in sides:
                x, z, h = course.at(s, side * offset)
                k = (i * 3 + (side > 0)) % 5
                if k in (0, 2):
                    course.block(x, z, 10 + 2 * (i % 3), 10 + 4 * ((i + k) % 4), 10, colour=i + k,
                                 turn=h)
                else:
                    course.tree(x, z, 1.0 + 0.2 * (k % 3))
        s += every
        i += 1


def fence(course, x0, z0, x1, z1, height=3.0):
    """A wall round the edge of the ground, so that a bike ridden off across the grass is
    stopped (a crash) instead of falling off the world."""
    t = 1.0
    for name, cx, cz, w, d in (("FenceS", (x0 + x1) / 2, z0, x1 - x0, t),
                               ("FenceN", (x0 + x1) / 2, z1, x1 - x0, t),
                               ("FenceW", x0, (z0 + z1) / 2, t, z1 - z0),
                               ("FenceE", x1, (z0 + z1) / 2, t, z1 - z0)):
        course.add({"name": name, "position": r3([cx, height / 2, cz]), "components": [
            {"type": "MeshFilter", "mesh": {"primitive": "box", "size": r3([w, height, d])}},
            {"type": "MeshRenderer", "material": {"color": [0.93, 0.9, 0.82, 1],
                                                  "smoothness": 0.2}},
            {"type": "BoxCollider", "size": r3([w, height, d])}]})
