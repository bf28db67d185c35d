#!/usr/bin/env python3
"""Writes the progression screens' templates: the character screen, the flat level list, the 3D
level picker and the screen that chooses between the two level screens.

    tools/screens/progress_screens.py        (from the repository root)

The templates are plain JSON under assets/templates/menus/; this script is how they are laid out
(one place for the shared look: buttons, labels, pills, the two orientations). Edit here, run,
and commit both.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "assets", "templates", "menus")

WHITE = [1, 1, 1, 1]
INK = [0.05, 0.09, 0.2, 0.9]
GOLD_TEXT = [1, 0.84, 0.25, 1]


# --- UI pieces ---------------------------------------------------------------------------------

def rect(amin, amax, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}


def at(anchor, pivot, pos, size):
    return rect(anchor, anchor, pivot, pos, size)


def fill(inset=0):
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-2 * inset, -2 * inset])


def placement(r):
    return {k: r[k] for k in ("anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta")}


def oriented(portrait, landscape):
    """The portrait rectangle now, and an OrientationLayout that swaps to landscape."""
    return [portrait, {"type": "OrientationLayout", "portrait": placement(portrait),
                       "landscape": placement(landscape)}]


def image(sprite, color=WHITE, ray=False, **extra):
    c = {"type": "Image", "color": color, "raycastTarget": ray, "sprite": sprite}
    c.update(extra)
    return c


def text(value, size, align="MiddleCenter", color=WHITE, outline=4, fit_min=None):
    c = {"type": "Text", "text": value, "fontSize": size, "fontStyle": "Bold", "alignment": align,
         "color": color, "raycastTarget": False, "outlineColor": INK, "outlineWidth": outline,
         "shadowColor": [0, 0, 0, 0.45], "shadowOffset": [0, -5]}
    if fit_min:
        c.update({"resizeTextForBestFit": True, "resizeTextMinSize": fit_min,
                  "resizeTextMaxSize": size})
    return c


def button(method, target="", arg=None):
    binding = {"target": {"ref": target}, "method": method}
    if arg is not None:
        binding["arg"] = arg
    return {"type": "Button", "onClick": binding}


def node(name, components, children=None, **extra):
    n = {"name": name, "components": components}
    if children:
        n["children"] = children
    n.update(extra)
    return n


def label(name, value, size, r=None, **kw):
    return node(name, [r or fill(), text(value, size, **kw)])


def icon(name, sprite, r, color=WHITE):
    return node(name, [r, image(sprite, color, preserveAspect=True)])


def wide_button(name, method, sprite, glyph, caption, size, target="", font=56, layout=None):
    comps = layout or [at([0.5, 0.5], [0.5, 0.5], [0, 0], size)]
    return node(name, comps + [image(sprite, ray=True), button(method, target)], [
        icon("Icon", glyph, at([0, 0.5], [0, 0.5], [34, 0], [size[1] * 0.55, size[1] * 0.55])),
        label("Label", caption, font,
              rect([0, 0], [1, 1], [0, 0.5], [int(size[1] * 0.55) + 50, 2],
                   [-(int(size[1] * 0.55) + 80), 0]), fit_min=28),
    ])


def round_button(name, method, sprite, glyph, layout, target="", glyph_size=80):
    return node(name, layout + [image(sprite, ray=True), button(method, target)], [
        icon("Icon", glyph, at([0.5, 0.5], [0.5, 0.5], [0, 0], [glyph_size, glyph_size])),
    ])


def pill(name, sprite_icon, value_name, value, layout):
    """A read-out on a dark pill: an icon and a number (coins, stars)."""
    return node(name, layout + [image("panel_dark", [1, 1, 1, 0.92])], [
        icon("Icon", sprite_icon, at([0, 0.5], [0, 0.5], [18, 0], [84, 84])),
        label(value_name, value, 56, rect([0, 0], [1, 1], [0, 0.5], [112, 2], [-130, 0]),
              align="MiddleLeft", fit_min=30),
    ])


def promo_slot(name, method, layout, arg=None, active=False):
    return node(name, layout + [image("shadow", ray=True), button(method, "", arg)], [
        node("Frame", [fill(), image("rounded")]),
        node("Image", [fill(8), {"type": "RawImage", "raycastTarget": False}]),
        node("Tag", [at([0.5, 0], [0.5, 0.5], [0, -12], [116, 44]),
                     image("pill_button", [1, 0.76, 0.18, 1])],
             [label("Label", "NEW", 30, outline=3)]),
    ], active=active)


def sky():
    """The menus' sky: a blue gradient with a pale band at the horizon."""
    return node("Sky", [fill()], [
        node("SkyBase", [fill(), image("white", [0.33, 0.64, 0.97, 1])]),
        node("SkyGradient", [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [160, 160]),
                             image("panel_header", [0.33, 0.64, 0.97, 1])], rotation=[0, 0, 180]),
        node("Horizon", [rect([0, 0], [1, 0.45], [0.5, 0.5], [0, 0], [0, 0]),
                         image("white", [0.9, 0.97, 1, 0.12])]),
        node("Ground", [rect([0, 0], [1, 0.2], [0.5, 0.5], [0, 0], [0, 0]),
                        image("white", [0.42, 0.72, 0.36, 1])]),
        node("Road", [rect([0, 0.2], [1, 0.2], [0.5, 0.5], [0, 0], [0, 34]),
                      image("white", [0.27, 0.3, 0.4, 1])]),
    ])


def title(value, portrait_y=-205, landscape_y=-40, width=860):
    return node("Title", oriented(at([0.5, 1], [0.5, 1], [0, portrait_y], [width, 120]),
                                  at([0.5, 1], [0.5, 1], [0, landscape_y], [width, 120]))
                + [text(value, 88, fit_min=48, outline=6)])


def back_button(target=""):
    return round_button("BackButton", "BackButton", "circle_red", "arrow_left",
                        [at([0, 1], [0, 1], [32, -32], [140, 140])], target)


# --- 3D pieces ---------------------------------------------------------------------------------

def mesh(name, primitive, position, color, rotation=None, shadows=True, smooth=0.3,
         emission=None, **shape):
    m = {"primitive": primitive}
    m.update(shape)
    mat = {"color": color, "smoothness": smooth}
    if emission:
        mat.update({"emission": emission[0], "emissionIntensity": emission[1]})
    comps = [{"type": "MeshFilter", "mesh": m},
             {"type": "MeshRenderer", "material": mat, "castShadows": shadows}]
    n = {"name": name, "position": position, "components": comps}
    if rotation:
        n["rotation"] = rotation
    return n


def group(name, position, children, rotation=None, **extra):
    n = {"name": name, "position": position, "children": children}
    if rotation:
        n["rotation"] = rotation
    n.update(extra)
    return n


def sun():
    return {"name": "Sun", "rotation": [45, 35, 0], "components": [
        {"type": "Light", "lightType": "directional", "color": [1, 0.95, 0.84, 1],
         "intensity": 1.15, "shadows": "soft", "shadowStrength": 0.7}]}


def tree(name, position, scale=1.0):
    return group(name, position, [
        mesh("Trunk", "cylinder", [0, 0.35 * scale, 0], [0.45, 0.3, 0.18, 1],
             radius=0.09 * scale, height=0.7 * scale),
        mesh("Crown", "sphere", [0, 1.0 * scale, 0], [0.3, 0.68, 0.3, 1],
             radius=0.5 * scale, segments=12, rings=8),
    ])


def house(name, position, size, color, roof):
    w, h, d = size
    return group(name, position, [
        mesh("Walls", "box", [0, h / 2, 0], color, size=[w, h, d], bevel=0.06),
        mesh("Roof", "box", [0, h + 0.12, 0], roof, size=[w + 0.2, 0.24, d + 0.2], bevel=0.08),
        mesh("Window", "box", [0, h * 0.6, -d / 2 - 0.01], [0.85, 0.93, 1, 1],
             size=[w * 0.5, h * 0.25, 0.04], bevel=0.02, shadows=False),
    ])


def town(z_base):
    """A toy-city skyline behind the screens' 3D content."""
    colors = [([0.98, 0.78, 0.35, 1], [0.85, 0.3, 0.25, 1]), ([0.55, 0.75, 0.95, 1], [0.25, 0.35, 0.6, 1]),
              ([0.95, 0.55, 0.55, 1], [0.55, 0.22, 0.22, 1]), ([0.7, 0.88, 0.6, 1], [0.3, 0.5, 0.3, 1])]
    items = []
    xs = [-16, -11, -6.5, -2, 2.5, 7, 11.5, 16]
    for k, x in enumerate(xs):
        c, r = colors[k % len(colors)]
        h = [3.2, 4.6, 2.6, 5.4, 3.0, 4.2, 2.8, 5.0][k]
        items.append(house("House%d" % (k + 1), [x, 0, z_base + (k % 3) * 1.5], [3.2, h, 2.6], c, r))
    for k, x in enumerate([-13.5, -8.8, -4.2, 4.6, 9.2, 13.8]):
        items.append(tree("Tree%d" % (k + 1), [x, 0, z_base - 2.5 + (k % 2)], 1.2))
    return group("Town", [0, 0, 0], items)


def back_key():
    """Escape (a phone's back key, a pad's B) presses the screen's back button, once per press."""
    return {"type": "ButtonShortcuts", "shortcuts": [
        {"button": "BackButton", "keys": ["Escape"], "pressOnKeyDown": True}]}


# --- Character selection -----------------------------------------------------------------------

# The welcome gift (2000 coins) buys the sport bike; each bike after it costs about two more
# levels' worth of coins than the one before.
BIKES = [  # name, template, free, price (coins)
    ("Police Bike", "police_bike", True, 0),
    ("Sport Bike", "sport_bike", False, 2000),
    ("Dirt Bike", "dirt_bike", False, 3500),
    ("Chopper", "chopper", False, 5500),
    ("Volt Bike", "volt_bike", False, 8000),
]
BIKE_NODE = ["PoliceBike", "SportBike", "DirtBike", "Chopper", "VoltBike"]


def character_selection():
    stand_z = -3.2
    bikes = [group(BIKE_NODE[i], [0, 0.98, 0], [], active=(i == 0),
                   components=[{"type": "BikeShowcase", "bike": {"template": "bikes/" + tpl}}])
             for i, (_, tpl, _, _) in enumerate(BIKES)]
    # The stand turns; the bikes ride on it.
    stand = group("Stand", [0, 0, stand_z], [
        mesh("Floor", "plane", [0, 0, 4], [0.62, 0.7, 0.8, 1], size=[60, 1, 60], smooth=0.1),
        mesh("Apron", "cylinder", [0, 0.04, 0], [0.27, 0.3, 0.4, 1], radius=2.4, height=0.08),
        mesh("Kerb", "torus", [0, 0.1, 0], [0.92, 0.2, 0.2, 1], radius=2.35, tube=0.08),
        group("Turn", [0, 0, 0], [
            mesh("Platform", "cylinder", [0, 0.15, 0], [0.95, 0.95, 0.97, 1], radius=1.7,
                 height=0.22, smooth=0.5),
            mesh("Rim", "cylinder", [0, 0.275, 0], [0.3, 0.55, 0.95, 1], radius=1.55, height=0.03,
                 shadows=False),
        ] + bikes, components=[{"type": "Turntable", "degreesPerSecond": 24}]),
    ])
    ui = node("UI", [{"type": "Canvas", "sortingOrder": 0, "matchMode": "ShorterSide",
                      "referenceResolution": [1920, 1080]}], [
        back_button(),
        title("CHOOSE YOUR BIKE", portrait_y=-205, landscape_y=-36, width=820),
        pill("Coins", "coin", "AvailableCredit", "0",
             oriented(at([1, 1], [1, 1], [-32, -44], [320, 116]),
                      at([1, 1], [1, 1], [-32, -32], [320, 116]))),
        pill("Stars", "star_gold", "TotalStars", "0",
             oriented(at([1, 1], [1, 1], [-372, -44], [240, 116]),
                      at([1, 1], [1, 1], [-32, -168], [240, 116]))),
        node("NamePlate", oriented(at([0.5, 1], [0.5, 1], [0, -345], [720, 110]),
                                   at([0.5, 1], [0.5, 1], [0, -160], [720, 110]))
             + [image("panel_dark", [1, 1, 1, 0.85])],
             [label("CharacterNameText", "Police Bike", 64, fit_min=36)]),
        round_button("LeftButton", "LeftButton", "circle_blue", "chevron_left",
                     oriented(at([0, 0.5], [0, 0.5], [32, -60], [160, 160]),
                              at([0.5, 0.5], [0.5, 0.5], [-520, -40], [160, 160]))),
        round_button("RightButton", "RightButton", "circle_blue", "chevron_right",
                     oriented(at([1, 0.5], [1, 0.5], [-32, -60], [160, 160]),
                              at([0.5, 0.5], [0.5, 0.5], [520, -40], [160, 160]))),
        node("UnlockCharacterButton",
             oriented(at([0.5, 0], [0.5, 0], [0, 250], [640, 150]),
                      at([1, 0], [1, 0], [-32, 216], [640, 150]))
             + [image("button_gold", ray=True), button("UnlockCharacterButton")], [
                 icon("Icon", "lock", at([0, 0.5], [0, 0.5], [34, 0], [76, 76])),
                 label("Label", "UNLOCK", 46, rect([0, 0], [0.55, 1], [0, 0.5], [120, 2], [-110, 0]),
                       fit_min=28),
                 icon("Coin", "coin", at([0.55, 0.5], [0, 0.5], [18, 0], [64, 64])),
                 label("CharacterPriceTag", "0", 54,
                       rect([0.55, 0], [1, 1], [0, 0.5], [92, 2], [-110, 0]), align="MiddleLeft",
                       color=GOLD_TEXT, fit_min=30),
             ], active=False),
        wide_button("PlayButton", "PlayButton", "button_green", "play", "PLAY", [560, 170],
                    font=76,
                    layout=oriented(at([0.5, 0], [0.5, 0], [0, 56], [560, 170]),
                                    at([1, 0], [1, 0], [-32, 40], [560, 160]))),
        promo_slot("iconAdsButton", "OnIconClick",
                   oriented(at([0, 0], [0, 0], [32, 60], [170, 170]),
                            at([0, 0], [0, 0], [32, 48], [170, 170]))),
    ])
    characters = [{"CharacterName": name, "characterObject": {"ref": "Stand/Turn/" + BIKE_NODE[i]},
                   "Islocked": not free, "PriceToUnlock": price}
                  for i, (name, _, free, price) in enumerate(BIKES)]
    return {"name": "CharacterSelection",
            "components": [{"type": "CharacterSelection",
                            "AvailableCredit": {"ref": "UI/Coins/AvailableCredit"},
                            "TotalStars": {"ref": "UI/Stars/TotalStars"},
                            "UnlockLockButton": {"ref": "UI/UnlockCharacterButton"},
                            "CharacterPriceTag": {"ref": "UI/UnlockCharacterButton/CharacterPriceTag"},
                            "CharacterNameText": {"ref": "UI/NamePlate/CharacterNameText"},
                            "NextMenu": {"template": "menus/LevelSelect"},
                            "PreviousMenu": {"template": "menus/OpenMainMenu"},
                            "CharacterArray": characters,
                            "currentGamePackageName": "",
                            "iconAdsButton": {"ref": "UI/iconAdsButton"}}, back_key()],
            "children": [sun(), stand, town(9), ui]}


# --- Flat level list ---------------------------------------------------------------------------

ENTRY = [300, 420]


def face(name, card, active):
    stars = [node("Star%d" % (k + 1), [at([0.5, 0], [0.5, 0.5], [(k - 1) * 78, 136 + (10 if k == 1 else 0)],
                                         [68, 68]), image("star_empty", preserveAspect=True)])
             for k in range(3)]
    return node(name, [fill(), image(card, ray=False)], [
        label("Number", "00", 104, at([0.5, 1], [0.5, 1], [0, -22], [260, 124]), outline=6),
        node("Lock", [at([0.5, 0.5], [0.5, 0.5], [0, 16], [118, 118]),
                      image("lock_badge", preserveAspect=True)]),
    ] + stars + [
        label("Caption", "", 34, at([0.5, 0], [0.5, 0], [0, 8], [270, 58]), fit_min=24, outline=3),
        # The level's best time under its stars (empty without a best run).
        label("BestTime", "", 30, at([0.5, 0], [0.5, 0], [0, 66], [270, 38]), color=GOLD_TEXT,
              fit_min=22, outline=3),
    ], active=active)


def level_entry():
    return node("LevelEntry", [at([0, 0.5], [0.5, 0.5], [0, 0], ENTRY),
                               image("shadow", [1, 1, 1, 1], ray=True),
                               button("LevelButton", "")],
                [face("Face0", "button_blue", True), face("Face1", "button_green", False)],
                active=False)


def level_selection():
    highlighter = node("LevelHighlighter", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0],
                                                  [ENTRY[0] + 44, ENTRY[1] + 44]),
                                             image("rounded", [1, 0.82, 0.2, 1])])
    scroll = node("Scroll", oriented(rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 60], [0, 560]),
                                     rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 0], [0, 560]))
                  + [image("white", [0.05, 0.08, 0.16, 0.22], ray=True),
                     {"type": "ScrollRect", "content": {"ref": "Scroll/Viewport/Content"},
                      "viewport": {"ref": "Scroll/Viewport"}, "horizontal": True,
                      "vertical": False, "movementType": "Elastic", "inertia": True}], [
        node("Viewport", [fill(), {"type": "RectMask2D"}], [
            node("Content", [rect([0, 0], [0, 1], [0, 0.5], [0, 0], [1000, 0]),
                             {"type": "LevelListEntries", "screen": {"ref": ""},
                              "prototype": {"ref": "Scroll/Viewport/Content/LevelEntry"},
                              "content": {"ref": "Scroll/Viewport/Content"},
                              "firstX": 40, "spacing": 325}],
                 [level_entry(), highlighter]),
        ]),
    ])
    slots = [promo_slot("iconAdsButton%d" % k, "OnIconClick",
                        oriented(at([0.5, 0], [0.5, 0], [(k - 2) * 200, 300], [170, 170]),
                                 at([0, 0], [0, 0], [32 + (k - 1) * 200, 48], [170, 170])), arg=k)
             for k in (1, 2, 3)]
    return {"name": "LevelSelection",
            "components": [{"type": "Canvas", "sortingOrder": 0, "matchMode": "ShorterSide",
                            "referenceResolution": [1920, 1080]},
                           {"type": "LevelSelection",
                            "LevelHighlighter": {"ref": "Scroll/Viewport/Content/LevelHighlighter"},
                            "starOnSprite": "star_gold", "videoSprite": "video_badge",
                            "NextMenu": {"template": "game/Loading"},
                            "PreviousMenu": {"template": "menus/OpenCharacterSelection"},
                            "scroll": {"ref": "Scroll"},
                            "iconAdsButton1": {"ref": "iconAdsButton1"},
                            "iconAdsButton2": {"ref": "iconAdsButton2"},
                            "iconAdsButton3": {"ref": "iconAdsButton3"}}, back_key()],
            "children": [
                node("Backdrop", [fill()], [sky()]),
                back_button(),
                title("SELECT LEVEL"),
                scroll,
                wide_button("StartButton", "StartButton", "button_green", "play", "START",
                            [560, 170], font=76,
                            layout=oriented(at([0.5, 0], [0.5, 0], [0, 56], [560, 170]),
                                            at([1, 0], [1, 0], [-32, 40], [560, 160]))),
            ] + slots}


# --- 3D level picker ---------------------------------------------------------------------------

STAR_ROW_Y = 0.76  # on the tile's face, between the number and the white band
STAR_ROW_X = [-0.34, 0, 0.34]
STAR_FACE_Z = -0.15  # just proud of the card's front (the card faces -z, the camera)


def star_shape(color, emission, z, scale=1.0):
    """A five-pointed star facing -z: a pentagon with a point on each side (cones, centred on
    their objects, base inwards)."""
    import math
    tip, inner = 0.15 * scale, 0.065 * scale
    length = tip - inner * 0.8
    parts = [mesh("Core", "cylinder", [0, 0, z], color, rotation=[90, 0, 0], radius=inner,
                  height=0.04, segments=5, smooth=0.3, emission=emission, shadows=False)]
    for k in range(5):
        a = math.radians(k * 72)
        r = inner * 0.8 + length / 2
        # The engine turns +y to (-sin a, cos a) for a roll of a degrees.
        parts.append(mesh("Point%d" % k, "cone", [round(-math.sin(a) * r, 4), round(math.cos(a) * r, 4), z],
                          color, rotation=[0, 0, k * 72], radius=0.05 * scale, height=round(length, 4),
                          segments=4, smooth=0.3, emission=emission, shadows=False))
    return parts


def star3d(name, x):
    """An earned star on the tile's face; hidden until the level has that many stars."""
    return group(name, [x, STAR_ROW_Y, 0],
                 star_shape([1, 0.8, 0.15, 1], ([1, 0.75, 0.1, 1], 0.35), STAR_FACE_Z - 0.01),
                 active=False)


def star_slots():
    """The three places of the stars, dark on the tile, so one star reads as one of three."""
    return group("StarSlots", [0, STAR_ROW_Y - 1.05, 0],
                 [group("Slot%d" % (k + 1), [x, 0, 0], star_shape([0.12, 0.28, 0.62, 1], None,
                                                                 STAR_FACE_Z + 0.02, 0.92))
                  for k, x in enumerate(STAR_ROW_X)])


def level_object():
    """One level on the wheel: a tile on a plinth, its number in block digits, a lock or video
    badge in front, and three stars above."""
    badge = group("Badge", [0, 0.62, -0.34], [
        group("Lock", [0, 0, 0], [
            mesh("Body", "box", [0, -0.08, 0], [0.95, 0.72, 0.2, 1], size=[0.5, 0.4, 0.14], bevel=0.05,
                 smooth=0.6),
            mesh("Shackle", "torus", [0, 0.14, 0], [0.75, 0.78, 0.82, 1], rotation=[90, 0, 0],
                 radius=0.16, tube=0.045, smooth=0.7),
            mesh("Keyhole", "cylinder", [0, -0.06, -0.075], [0.25, 0.18, 0.08, 1],
                 rotation=[90, 0, 0], radius=0.05, height=0.02, shadows=False),
        ]),
        group("Video", [0, 0, 0], [
            mesh("Screen", "box", [0, 0, 0], [0.9, 0.16, 0.2, 1], size=[0.62, 0.44, 0.12], bevel=0.06,
                 smooth=0.5),
            mesh("Play", "cone", [0.02, 0, -0.07], [1, 1, 1, 1], rotation=[0, 0, -90],
                 radius=0.13, height=0.2, segments=3, shadows=False),
        ], active=False),
    ], components=[{"type": "SpriteDisplay", "sprite": "lock_badge", "looks": [
        {"sprite": "lock_badge", "model": {"ref": "Wheel/LevelObject/Badge/Lock"}},
        {"sprite": "video_badge", "model": {"ref": "Wheel/LevelObject/Badge/Video"}}]}])
    return {"name": "LevelObject", "tag": "LevelObject", "active": False,
            "components": [{"type": "BoxCollider", "size": [1.4, 2.4, 0.6], "center": [0, 1.15, 0]}],
            "children": [
                badge,
                star3d("Star1", STAR_ROW_X[0]), star3d("Star2", STAR_ROW_X[1]),
                star3d("Star3", STAR_ROW_X[2]),
                mesh("Plinth", "cylinder", [0, 0.1, 0], [0.95, 0.95, 0.97, 1], radius=0.7,
                     height=0.2, smooth=0.4),
                group("Tile", [0, 1.05, 0], [
                    mesh("Card", "box", [0, 0, 0], [0.22, 0.5, 0.92, 1], size=[1.35, 1.6, 0.22],
                         bevel=0.1, smooth=0.5),
                    mesh("Band", "box", [0, -0.52, -0.09], [1, 1, 1, 1], size=[1.1, 0.12, 0.08],
                         bevel=0.03, shadows=False),
                    group("Digits", [0, 0.2, -0.13], []),
                    star_slots(),
                ]),
            ]}


def level_picker():
    wheel = {"name": "Wheel", "position": [0, 0, 5.2],
             "components": [
                 {"type": "RigidBody", "mass": 1, "useGravity": False, "angularDrag": 2.5,
                  "drag": 0, "constraints": 94,
                  "maxAngularVelocity": 6},  # 94: position frozen, rotation x and z frozen
                 {"type": "SphereCollider", "radius": 0.8, "center": [0, 0.8, 0]},
                 {"type": "LevelSelectionListener", "swipe": {"ref": "Wheel"},
                  "levelSelectionObject": {"ref": "Wheel"},
                  "NextMenu": {"template": "game/Loading"},
                  "PreviousMenu": {"template": "menus/OpenCharacterSelection"},
                  "videoSprite": "video_badge",
                  "iconAdsButton1": {"ref": "UI/iconAdsButton1"},
                  "iconAdsButton2": {"ref": "UI/iconAdsButton2"},
                  "iconAdsButton3": {"ref": "UI/iconAdsButton3"}},
                 {"type": "LevelWheelEntries", "picker": {"ref": "Wheel"},
                  "prototype": {"ref": "Wheel/LevelObject"}, "radius": 6.2, "lapRise": 2.6,
                  "caption": {"ref": "UI/Caption/Level"}, "title": {"ref": "UI/Caption/Title"},
                  "status": {"ref": "UI/Caption/Status"}, "best": {"ref": "UI/Caption/Best"},
                  # The front level's neighbours (1.6 either side) with their plinths, and room.
                  "keepInView": 2.6},
                 {"type": "AudioSource", "clip": {"clip": "PlayButton"}, "volume": 0.8}],
             "children": [
                 level_object(),
                 mesh("Hub", "cylinder", [0, 0.3, 0], [0.95, 0.78, 0.3, 1], radius=1.0, height=0.6,
                      smooth=0.5),
                 mesh("HubCap", "sphere", [0, 0.65, 0], [0.92, 0.2, 0.2, 1], radius=0.45),
             ]}
    ground = group("Ground", [0, 0, 0], [
        mesh("Grass", "plane", [0, 0, 10], [0.42, 0.72, 0.36, 1], size=[90, 1, 90], smooth=0.05),
        mesh("Ring", "cylinder", [0, 0.02, 5.2], [0.27, 0.3, 0.4, 1], radius=7.6, height=0.04,
             smooth=0.15, segments=48),
        mesh("RingLine", "torus", [0, 0.05, 5.2], [1, 1, 1, 1], radius=7.3, tube=0.05, segments=48,
             shadows=False),
        mesh("Kerb", "torus", [0, 0.05, 5.2], [0.92, 0.2, 0.2, 1], radius=7.75, tube=0.09,
             segments=48),
    ])
    slots = [promo_slot("iconAdsButton%d" % k, "OnIconClick",
                        oriented(at([0.5, 0], [0.5, 0], [(k - 2) * 210, 380], [170, 170]),
                                 at([0, 0], [0, 0], [32 + (k - 1) * 190, 40], [170, 170])),
                        arg=k)
             for k in (1, 2, 3)]
    for s in slots:  # the picker component is on the wheel
        s["components"][-1]["onClick"]["target"] = {"ref": "Wheel"}
    caption = node("Caption", oriented(at([0.5, 0], [0.5, 0], [0, 40], [960, 330]),
                                       at([0.5, 0], [0.5, 0], [0, 32], [700, 330]))
                   + [image("panel_dark", [1, 1, 1, 0.88])], [
        label("Level", "LEVEL 01", 84, rect([0, 1], [1, 1], [0.5, 1], [0, -18], [-60, 100]), outline=6,
              fit_min=48),
        label("Title", "", 52, rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, -10], [-60, 70]), color=GOLD_TEXT,
              fit_min=32),
        label("Best", "", 34, rect([0, 0], [1, 0], [0.5, 0], [0, 80], [-60, 46]), fit_min=24, outline=3),
        label("Status", "", 36, rect([0, 0], [1, 0], [0.5, 0], [0, 22], [-60, 56]), fit_min=24, outline=3),
    ])
    ui = node("UI", [{"type": "Canvas", "sortingOrder": 0, "matchMode": "ShorterSide",
                      "referenceResolution": [1920, 1080]}], [
        round_button("BackButton", "BackButton", "circle_red", "arrow_left",
                     [at([0, 1], [0, 1], [32, -32], [140, 140])], "Wheel"),
        title("SELECT LEVEL", portrait_y=-205, landscape_y=-36, width=820),
        node("Hint", oriented(at([0.5, 1], [0.5, 1], [0, -330], [820, 60]),
                              at([0.5, 1], [0.5, 1], [0, -150], [820, 60])),
             [label("Text", "Drag to spin, tap a level to ride", 38, fit_min=24, outline=3)]),
        caption,
    ] + slots)
    return {"name": "LevelSelectionListener", "tag": "LevelSelection", "components": [back_key()],
            "children": [sun(), ground, town(22), wheel, ui]}


def router():
    return {"name": "LevelSelect",
            "components": [{"type": "LevelSelectionRouter", "wheel": "menus/LevelSelectionListener",
                            "flatList": "menus/LevelSelection"}]}


def launcher(name, screen):
    return {"name": name, "components": [{"type": "ScreenLauncher", "screen": screen}]}


def write(name, doc):
    # The first key says where the file comes from: rebuilt by scripts/regen, not edited by hand.
    path = os.path.join(OUT, name + ".json")
    doc = {"generatedBy": "tools/screens/progress_screens.py", **doc}
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("CharacterSelection", character_selection())
    write("LevelSelection", level_selection())
    write("LevelSelectionListener", level_picker())
    write("LevelSelect", router())
    write("OpenMainMenu", launcher("OpenMainMenu", "menus/MainMenu"))
    write("OpenCharacterSelection", launcher("OpenCharacterSelection", "menus/CharacterSelection"))
