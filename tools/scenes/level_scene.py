#!/usr/bin/env python3
"""Writes the selectable bikes of assets/scenes/level.json: one object per bike of BIKES, each its
bike template with the level's player components (PLAYER below, the one copy of them), inactive
until the level controller picks one. The other objects of the scene are kept as they are.

    python3 tools/scenes/level_scene.py      (from anywhere; scripts/regen runs it)
"""
import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LEVEL = os.path.join(ROOT, "assets", "scenes", "level.json")
GENERATED_BY = "tools/scenes/level_scene.py (the selectable bikes; the rest is edited by hand)"

# In the order of the character screen (GameManager.playersList and BikeSwitch.Bikes follow it).
BIKES = [("PoliceBike", "bikes/police_bike"), ("SportBike", "bikes/sport_bike"),
         ("DirtBike", "bikes/dirt_bike"), ("Chopper", "bikes/chopper"),
         ("VoltBike", "bikes/volt_bike")]

# What every selectable bike carries in a level: touch driving (off until the run starts), the
# run's effects and menus, and the rider's lives.
PLAYER = [
    {"type": "BikeControl", "activeControl": False, "controlMode": "touch"},
    {"type": "MyPlayerControl", "coinEffect": {"template": "game/CoinEffect"},
     "BangEffect": {"template": "game/BangEffect"}, "ReviveMenu": {"template": "game/ReviveMenu"},
     "levelClearMenu": {"template": "game/LevelClearMenu"},
     "levelFailMenu": {"template": "game/LevelFailMenu"},
     "bonusLevelClearMenu": {"template": "game/BonusLevelClearMenu"},
     "bonuslevelFailMenu": {"template": "game/BonusLevelFailMenu"}},
    {"type": "CrashLives"},
]


def bike(name, template):
    return {"name": name, "template": template, "tag": "Player", "active": False,
            "position": [0, 0.7, 0], "components": PLAYER}


def main():
    with open(LEVEL) as f:
        doc = json.load(f)
    names = {name for name, _ in BIKES}
    objects = doc["objects"]
    at = next((i for i, o in enumerate(objects) if o.get("name") in names), len(objects))
    rest = [o for o in objects if o.get("name") not in names]
    objects = rest[:at] + [bike(n, t) for n, t in BIKES] + rest[at:]
    lines = ["{", f'  "generatedBy": {json.dumps(GENERATED_BY)},',
             f'  "name": {json.dumps(doc["name"])},', '  "objects": [']
    for i, obj in enumerate(objects):
        lines.append("    " + json.dumps(obj) + ("," if i + 1 < len(objects) else ""))
    lines += ["  ]", "}"]
    with open(LEVEL, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
