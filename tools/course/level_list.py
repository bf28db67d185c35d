"""Writes assets/levels.json, the one list of levels and bonus levels, from the table below and
the time limits in time_limits.json:  python3 tools/course/level_list.py

The time limits are data apart from the courses: they are set from how people ride (the
human-like pilot's measured times), so they change without touching a course.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from course import ROOT, generator  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# (template under levels/, title, what the level asks of the player)
LEVELS = [
    ('level01', 'First Ride',
     'straights and two wide bends, coins on the line, one checkpoint: just ride'),
    ('level02', 'Harbour Hurdles',
     'the first hurdles, each seen from far off: weave from one half of the road to the other'),
    ('level03', 'Canal Kicker',
     'a kicker ramp over a canal: arrive at speed and straight, a miss lands in the water'),
    ('level04', 'Quay Side',
     'water beside the road: hurdles squeeze the line towards the quay edge, bends with the water close'),
    ('level05', 'Spinner Causeway',
     'the first spinners, over a causeway: watch the bars, time the gap, keep to one side'),
    ('level06', 'Narrow Bridge',
     'a narrow bridge with a dogleg over a lake: slow down, steer gently, then a last hurdle'),
    ('level07', 'Hammer Time',
     'the drop hammer and the pendulum: watch their rhythm and time the pass, on dykes with water either side'),
    ('level08', 'Hairpin Harbour',
     'tight bends over the harbour: come off the throttle before each bend, round a hairpin, past one hurdle'),
    ('level09', 'Long Leap',
     'a long jump over a canal that needs a run-up: build speed (boost helps) and take the ramp square, then a short hop after a bend'),
    ('level10', 'Mixed Ground',
     'street, dirt, sand and grass in turn, slaloms between hurdles and a spinning bar with water beside the road'),
    ('level11', 'Grand Tour',
     'a long technical course that mixes it all: long bends on four surfaces, hurdle chicanes, a drop hammer on a dyke, a spinning bar, a hop over a canal and two pendulums'),
    ('level12', 'Finale',
     'the finale: everything so far with a fair rhythm, a hurdle chicane, a drop hammer, a long jump, a spinning bar, a hairpin, two pendulums and a last hammer before the bay'),
]

BONUS = [
    ('bonus01', 'Coin Field',
     'open sand strewn with coins, no clock: sweep up what you can'),
    ('bonus02', 'Ramp Park',
     'a park of kickers with coins hung over every landing, no clock: jump them all'),
    ('bonus03', 'Long Descent',
     'a long run down a hill after a weaving line of coins, no clock: keep the speed in hand'),
]


def main():
    with open(os.path.join(HERE, "time_limits.json")) as f:
        limits = json.load(f)["seconds"]
    levels = []
    for name, title, about in LEVELS:
        if not isinstance(limits.get(name), int):
            sys.exit(f"tools/course/time_limits.json: /seconds/{name}: expected whole seconds")
        levels.append({"template": "levels/" + name, "timeLimit": limits[name], "title": title,
                       "about": about})
    bonus = [{"template": "levels/" + name, "title": title, "about": about}
             for name, title, about in BONUS]
    doc = {"generatedBy": generator(), "levels": levels, "bonus": bonus}
    with open(os.path.join(ROOT, "assets", "levels.json"), "w") as f:
        f.write(json.dumps(doc, indent=2) + "\n")


if __name__ == "__main__":
    main()
