#!/usr/bin/env python3
"""Writes assets/scenes/test_track_night.json: the day test track (assets/scenes/test_track.json)
with the night override below, so the night scene follows every change to the track.

    python3 tools/scenes/night_track.py      (from anywhere; scripts/regen runs it)
"""
import copy
import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DAY = os.path.join(ROOT, "assets", "scenes", "test_track.json")
NIGHT = os.path.join(ROOT, "assets", "scenes", "test_track_night.json")

# What the night changes, by object name: members replaced whole, and components added.
NAME = "TestTrackNight"
REPLACE = {
    # A dark blue sky, no sun disc, dim cool ambient light, fog closing in sooner.
    "Environment": {"components": [{"type": "RenderEnvironment", "environment": {
        "skyTop": [0.01, 0.02, 0.06, 1], "skyHorizon": [0.06, 0.08, 0.16, 1],
        "groundColor": [0.03, 0.03, 0.05, 1], "sunDiscSize": 0.0,
        "ambientSky": [0.12, 0.16, 0.3, 1], "ambientGround": [0.05, 0.05, 0.08, 1],
        "ambientIntensity": 0.35, "fogStart": 40, "fogEnd": 260, "exposure": 1.0}}]},
    # Moonlight: low, from the other side, faint and blue.
    "Sun": {"rotation": [35, -60, 0],
            "components": [{"type": "Light", "lightType": "directional",
                            "color": [0.55, 0.65, 1.0, 1], "intensity": 0.12,
                            "shadows": "soft", "shadowStrength": 0.7}]},
}
ADD_COMPONENTS = {
    # The police lamps on, to see them light the road.
    "PoliceBike": [{"type": "PoliceLights", "activeLight": True}],
}


def night(day):
    doc = {"generatedBy": "tools/scenes/night_track.py (the day track test_track.json and its "
                          "night override)",
           "name": NAME, "objects": copy.deepcopy(day["objects"])}
    found = set()
    for obj in doc["objects"]:
        name = obj.get("name")
        if name in REPLACE:
            obj.update(copy.deepcopy(REPLACE[name]))
            found.add(name)
        if name in ADD_COMPONENTS:
            obj.setdefault("components", []).extend(copy.deepcopy(ADD_COMPONENTS[name]))
            found.add(name)
    missing = (set(REPLACE) | set(ADD_COMPONENTS)) - found
    if missing:
        raise SystemExit(f"{DAY}: the night override names objects the track no longer has: "
                         f"{', '.join(sorted(missing))}")
    return doc


def main():
    with open(DAY) as f:
        day = json.load(f)
    doc = night(day)
    # One object a line: a change to the track shows as a change to its objects' lines.
    lines = ["{", f'  "generatedBy": {json.dumps(doc["generatedBy"])},',
             f'  "name": {json.dumps(doc["name"])},', '  "objects": [']
    for i, obj in enumerate(doc["objects"]):
        lines.append("    " + json.dumps(obj) + ("," if i + 1 < len(doc["objects"]) else ""))
    lines += ["  ]", "}"]
    with open(NIGHT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
