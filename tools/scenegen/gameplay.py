#!/usr/bin/env python3
"""Writes assets/scenes/GamePlay.json, the scene every level is played in, and the prefabs it repeats:

  assets/resources/Prefab/Rivals/RivalKite.json    a rival kite: its flyer's string, its body, its fight values
  assets/resources/Prefab/Scenery/<Look>.json      a time of day over the city: sky, sun and rooftops

The scene holds all thirty levels, each a hidden root under "Levels" with its own sky, city and rivals; the level
manager shows the one being played, the chosen one of the 25 kite models on the player's kite and the chosen reel's
string. The interface panels of a level (pause, briefing, result screen, loading) come from gameplay_ui.py when it is
there; without it small stand-ins keep the scene loadable.

The thirty levels are the table LEVELS below: how many rivals, how tough, how quick, and which look. Run
  python3 tools/scenegen/gameplay.py
after changing anything here and check the output in.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

try:
    import gameplay_ui  # the level's panels and result screen, written alongside this file
except ImportError:
    gameplay_ui = None

ROOT = catalog.ROOT
SCENE = os.path.join(ROOT, "assets", "scenes", "GamePlay.json")
RIVAL_PREFAB = "Prefab/Rivals/RivalKite"

# ---- where things stand (metres; x right, y up, z away from the flyer) ----
CAMERA_POS = [0, 15.5, 0]
CAMERA_PITCH = -14  # looking up into the sky
HANDS = [0.6, 13.9, 1.2]  # the string's fixed far end: the player's hands, just below the view
KITE_START = [0, 24, 40]
KITE_BOX = {"minX": -20, "maxX": 20, "minY": 16, "maxY": 40}
# A rival's flyer stands on a far roof; its kite flies RIVAL_LINE metres down the string towards the player.
RIVAL_LINE = 22
RIVAL_BODY_SCALE = 2.3
RIVAL_NEAREST = 40  # z of the nearest flyer
RIVAL_DEPTH_STEP = 9  # between one flyer's roof and the next one's, deeper
RIVAL_CATCH_RADIUS = 0.8  # of the body's collider, in the body's own units (scaled with it)
# Each flyer's roof: a "Rooftop" building (8 x 8 x 10 m as made) stretched up so that its roof lies FLYER_HAND
# below the flyer's hand, where the rival's string ends; from the street the parapet hides the hand.
FLYER_HAND = 1.0
# The city puts no minaret in this stretch of it (x, z of one corner, then of the other): the towers would rise into
# the middle of the view, in front of the rivals and their flyers.
OPEN_SKY = [-45, 0, 45, 140]
FLYER_ROOF_WIDTH = 1.15  # times the building's own 8 m
ROOFTOP_SIZE = [8, 10]  # width and height of a "Rooftop" building as made

# ---- the player's kite (designer values of KiteController) ----
PLAYER = {
    "moveSpeed": 540,  # a full stick flies 9 m/s
    "dheelSpeed": 0.4,  # held E lets out about 6 m/s, held Q pulls in as fast
    "khenchSpeed": 0.4,
    "kiteDamageToOtherKites": 20,
    "life": 100,
}

# ---- the looks: a time of day over the city ----
LOOKS = {
    "Morning": {
        "sky": {"topColor": [0.30, 0.52, 0.86, 1], "horizonColor": [0.88, 0.86, 0.80, 1],
                "sunColor": [1.0, 0.93, 0.78, 1], "sunSize": 1.6, "sunGlow": 0.7, "cloudColor": [1, 0.98, 0.95, 1],
                "cloudCover": 0.35, "fogDensity": 0.0026, "ambientSkyColor": [0.55, 0.62, 0.75, 1],
                "ambientGroundColor": [0.45, 0.40, 0.36, 1]},
        "sun": {"rotation": [22, 40, 0], "color": [1.0, 0.94, 0.82, 1], "intensity": 1.05},
        "city": {"minHeight": 6, "maxHeight": 18, "treeChance": 0.12, "groundColor": [0.47, 0.43, 0.36, 1],
                 "wallTint": [1.0, 0.97, 0.93, 1]},
    },
    "Noon": {
        "sky": {"topColor": [0.18, 0.42, 0.85, 1], "horizonColor": [0.72, 0.84, 0.95, 1],
                "sunColor": [1.0, 0.98, 0.90, 1], "sunSize": 1.2, "sunGlow": 0.5, "cloudColor": [1, 1, 1, 1],
                "cloudCover": 0.25, "cloudScale": 1.3, "fogDensity": 0.0020,
                "ambientSkyColor": [0.58, 0.66, 0.80, 1], "ambientGroundColor": [0.50, 0.46, 0.40, 1]},
        "sun": {"rotation": [62, -20, 0], "color": [1.0, 0.98, 0.92, 1], "intensity": 1.15},
        "city": {"minHeight": 7, "maxHeight": 22, "treeChance": 0.08, "minaretChance": 0.02,
                 "groundColor": [0.52, 0.48, 0.40, 1], "wallTint": [1.0, 1.0, 1.0, 1]},
    },
    "Afternoon": {
        "sky": {"topColor": [0.27, 0.45, 0.74, 1], "horizonColor": [0.97, 0.78, 0.56, 1],
                "sunColor": [1.0, 0.80, 0.50, 1], "sunSize": 1.4, "cloudCover": 0.5, "fogDensity": 0.0032},
        "sun": {"rotation": [16, -140, 0], "color": [1.0, 0.82, 0.60, 1], "intensity": 1.05},
        "city": {"minHeight": 6, "maxHeight": 22},
    },
    "Monsoon": {
        "sky": {"topColor": [0.36, 0.41, 0.48, 1], "horizonColor": [0.70, 0.73, 0.74, 1],
                "sunColor": [0.92, 0.92, 0.88, 1], "sunSize": 2.5, "sunGlow": 0.3, "cloudColor": [0.80, 0.82, 0.85, 1],
                "cloudCover": 0.85, "cloudScale": 1.6, "cloudSpeed": 0.025, "fogDensity": 0.0055,
                "ambientSkyColor": [0.56, 0.60, 0.64, 1], "ambientGroundColor": [0.36, 0.40, 0.36, 1]},
        "sun": {"rotation": [48, 30, 0], "color": [0.86, 0.90, 0.94, 1], "intensity": 0.8},
        "city": {"minHeight": 5, "maxHeight": 16, "treeChance": 0.26, "tankChance": 0.75,
                 "groundColor": [0.34, 0.40, 0.30, 1], "wallTint": [0.86, 0.90, 0.92, 1]},
    },
    "Sunset": {
        "sky": {"topColor": [0.30, 0.26, 0.55, 1], "horizonColor": [1.0, 0.55, 0.30, 1],
                "groundColor": [0.45, 0.30, 0.28, 1], "sunColor": [1.0, 0.55, 0.25, 1], "sunSize": 2.4,
                "sunGlow": 1.5, "cloudColor": [1.0, 0.66, 0.55, 1], "cloudCover": 0.55, "fogDensity": 0.0036,
                "ambientSkyColor": [0.55, 0.44, 0.58, 1], "ambientGroundColor": [0.48, 0.30, 0.26, 1]},
        "sun": {"rotation": [6, -170, 0], "color": [1.0, 0.62, 0.38, 1], "intensity": 1.0},
        "city": {"minHeight": 6, "maxHeight": 24, "minaretChance": 0.025, "groundColor": [0.40, 0.30, 0.28, 1],
                 "wallTint": [1.0, 0.90, 0.84, 1]},
    },
    "Dusk": {
        "sky": {"topColor": [0.07, 0.10, 0.28, 1], "horizonColor": [0.62, 0.36, 0.52, 1],
                "groundColor": [0.20, 0.16, 0.24, 1], "sunColor": [0.95, 0.80, 0.90, 1], "sunSize": 1.0,
                "sunGlow": 0.6, "cloudColor": [0.55, 0.42, 0.62, 1], "cloudCover": 0.4, "fogDensity": 0.0040,
                "ambientSkyColor": [0.34, 0.34, 0.56, 1], "ambientGroundColor": [0.30, 0.22, 0.30, 1]},
        "sun": {"rotation": [3, 160, 0], "color": [0.80, 0.70, 0.95, 1], "intensity": 0.75},
        "city": {"minHeight": 6, "maxHeight": 20, "treeChance": 0.06, "groundColor": [0.22, 0.20, 0.24, 1],
                 "wallTint": [0.78, 0.80, 0.96, 1]},
    },
}
LOOK_ORDER = ["Morning", "Noon", "Afternoon", "Monsoon", "Sunset", "Dusk"]  # five levels each

# ---- the thirty levels ----
# rivals: how many; life: each rival's life; damage: what a rival takes from the player (three times that per
# second while the strings are crossed); speed: how fast the rivals drift, degrees a second.
# Holding E wins back 20 life a second, so with damage just under 20 / 3 a fight held from the first moment
# about breaks even: what a level costs is the time before E is held (a quick player's reaction costs 5 to 6
# life a rival, a slow one's 8 to 12), and rivals crossed two at a time, which come more often as they
# grow in number and speed. Life stays low enough that the last level's eight rivals leave a player who
# reacts within half a second about a fifth of the life.
RIVAL_COUNTS = [1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8]


def level_table():
    levels = []
    for n in range(1, 31):
        f = (n - 1) / 29.0
        levels.append({
            "number": n,
            "look": LOOK_ORDER[(n - 1) // 5],
            "rivals": RIVAL_COUNTS[n - 1],
            "life": round(20 + 40 * f),
            "damage": round(6.0 + 0.6 * f, 2),
            "speed": round(3.0 + 9.0 * f, 1),
            "yawRange": round(20 + 10 * f),
        })
    return levels


LEVELS = level_table()

# The rivals' kites: a shape and two colours each, picked in turn so that no two rivals of a level look alike.
RIVAL_SHAPES = ["Kite/Fighter", "Kite/Wide", "Kite/Ribbon", "Kite/Quarters", "Kite/Arrow"]
RIVAL_COLOURS = [("#2E7DD7", "#F4F1E6"), ("#3FAE5A", "#F2D64B"), ("#9B4DCA", "#F29E4C"), ("#F2C230", "#1A1A1A"),
                 ("#E35D8F", "#FFFFFF"), ("#1FA3A3", "#0E4D64"), ("#F27B13", "#2B1A14"), ("#5B3FA8", "#E8C547"),
                 ("#B3201C", "#F2C230"), ("#2A3FA8", "#9FD3F2"), ("#7A2E6B", "#F2C6E0"), ("#A6D13A", "#2E5E1E")]


def hex_rgba(h):
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (1, 3, 5)] + [1]


# ---- small builders ----
def obj(name, components=None, children=None, active=True, position=None, rotation=None, scale=None, tag=None,
        layer=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if not active:
        o["active"] = False
    t = {}
    if position is not None:
        t["position"] = [round(v, 3) for v in position]
    if rotation is not None:
        t["rotation"] = [round(v, 3) for v in rotation]
    if scale is not None:
        t["scale"] = scale
    if t:
        o["transform"] = t
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def ui_obj(o):
    """Marks an interface object and everything below it with the "UI" layer."""
    o["layer"] = "UI"
    for c in o.get("children", []):
        ui_obj(c)
    return o


# ---- prefabs ----
def rival_prefab_doc():
    return {
        "_": ["A rival kite, written by tools/scenegen/gameplay.py. Its own object is the flyer's hand on a far roof:",
              "the drift turns it, swinging the kite body that hangs %d m down its string across the sky." % RIVAL_LINE,
              "Levels set the fight values, the heading and the body's look through overrides."],
        "name": "RivalKite",
        "components": [
            {"class": "KiteAiScript", "life": 40, "damageToPlayer": 5, "moveSpeed": 6, "yawRange": 25},
            {"class": "Enemy"},
            {"class": "LineRenderer", "positions": [[0, 0, 0], [0, 0, RIVAL_LINE]], "useWorldSpace": False,
             "startWidth": 0.05, "endWidth": 0.035, "material": {"color": "#2B2B2B", "lit": False}},
        ],
        "children": [
            {"name": "Body", "tag": "Enemy_Kite",
             "transform": {"position": [0, 0, RIVAL_LINE], "rotation": [0, 180, 0],
                           "scale": [RIVAL_BODY_SCALE] * 3},
             "components": [
                 {"class": "SphereCollider", "radius": RIVAL_CATCH_RADIUS},
                 {"class": "MeshRenderer", "mesh": "Kite/Fighter",
                  "materials": [{"color": "#2E7DD7", "doubleSided": True}, {"color": "#F4F1E6", "doubleSided": True},
                                {"color": "#FFFFFF", "doubleSided": True}]},
                 # The player's kite sits just beyond the rival it caught: the rival lets it show through.
                 {"class": "SeeThroughWhileCaught", "alpha": 0.45}]},
        ],
    }


def look_prefab_doc(name, look):
    sky = dict({"class": "Sky"}, **look["sky"])
    sun = look["sun"]
    city = dict({"class": "Skyline", "seed": 7, "areaMin": [-240, 18], "areaMax": [240, 420], "openSky": OPEN_SKY},
                **look["city"])
    return {
        "_": "The %s look over the city, written by tools/scenegen/gameplay.py; levels pick a city seed." % name.lower(),
        "name": name,
        "children": [
            {"name": "Sky", "components": [sky]},
            {"name": "Sun", "transform": {"rotation": sun["rotation"]},
             "components": [{"class": "Light", "color": sun["color"], "intensity": sun["intensity"]}]},
            {"name": "City", "components": [city]},
        ],
    }


# ---- the levels ----
def rival_layout(level):
    """Each rival's flyer: where it stands, which way it faces, how its kite starts, deterministic per level."""
    rnd = random.Random(1000 + level["number"])
    n = level["rivals"]
    # Each flyer stands on a roof of its own depth, RIVAL_DEPTH_STEP apart: a kite that sits just beyond the
    # nearest rival keeps its string clear of the others, so a player who takes them nearest first fights one
    # at a time. Which lane stands nearest is shuffled.
    depth_rank = list(range(n))
    rnd.shuffle(depth_rank)
    out = []
    for i in range(n):
        # Spread the flyers across the far roofs.
        lane = (i + 0.5) / n * 2 - 1 if n > 1 else 0
        x = lane * (4 + 2.0 * n) + rnd.uniform(-1.5, 1.5)
        z = RIVAL_NEAREST + RIVAL_DEPTH_STEP * depth_rank[i] + rnd.uniform(0, 1.5)
        y = 18 + rnd.uniform(0, 3)
        # Face the player, leaning a little towards the middle of the sky.
        yaw = 180 + max(-18, min(18, x * 0.8)) + rnd.uniform(-5, 5)
        pitch = -rnd.uniform(8, 22)
        shape = RIVAL_SHAPES[(i + level["number"]) % len(RIVAL_SHAPES)]
        sail, accent = RIVAL_COLOURS[(i * 5 + level["number"] * 7) % len(RIVAL_COLOURS)]
        # Farther kites are drawn a little larger, so that the far ones still read as kites.
        scale = round(RIVAL_BODY_SCALE * math.sqrt(z / RIVAL_NEAREST), 2)
        out.append({"position": [x, y, z], "rotation": [pitch, yaw, 0], "mesh": shape, "sail": sail,
                    "accent": accent, "scale": scale})
    return out


def rival_instance(level, index, spot):
    body_materials = [{"color": spot["sail"], "doubleSided": True}, {"color": spot["accent"], "doubleSided": True},
                      {"color": "#FFFFFF", "doubleSided": True}]
    return {
        "prefab": RIVAL_PREFAB,
        "name": "Rival%d" % index,
        "transform": {"position": [round(v, 2) for v in spot["position"]],
                      "rotation": [round(v, 2) for v in spot["rotation"]]},
        "overrides": [
            {"path": ".", "components": [{"class": "KiteAiScript", "life": level["life"],
                                          "damageToPlayer": level["damage"], "moveSpeed": level["speed"],
                                          "yawRange": level["yawRange"]}]},
            {"path": "Body", "transform": {"scale": [spot["scale"]] * 3},
             "components": [{"class": "MeshRenderer", "mesh": spot["mesh"], "materials": body_materials}]},
        ],
    }


def flyer_roof_scale(spot):
    """How a "Rooftop" building is stretched to carry a flyer's hand FLYER_HAND above its roof."""
    y = spot["position"][1]
    return [FLYER_ROOF_WIDTH, round((y - FLYER_HAND) / ROOFTOP_SIZE[1], 3), FLYER_ROOF_WIDTH]


def flyer_roof(index, spot):
    """The roof a rival's flyer stands on, so that the rival's string runs down to someone."""
    x, _, z = spot["position"]
    return obj("Roof%d" % index, [{"class": "MeshRenderer", "mesh": "Rooftop", "staticScenery": True}],
               position=[x, 0, z], scale=flyer_roof_scale(spot))


def standing_roofs(spots):
    """The flyers' roofs as the city keeps room for them: middle x and z, half the width, the roof's height.
    The city keeps its buildings there below each roof, so that no flyer stands inside a taller house."""
    out = []
    for spot in spots:
        x, _, z = spot["position"]
        scale = flyer_roof_scale(spot)
        out.append([round(x, 3), round(z, 3), round(ROOFTOP_SIZE[0] * scale[0] / 2, 3),
                    round(ROOFTOP_SIZE[1] * scale[1], 3)])
    return out


def level_root(level):
    n = level["number"]
    spots = rival_layout(level)
    look = {"prefab": "Prefab/Scenery/" + level["look"], "name": "Scenery",
            "overrides": [{"path": "City", "components": [{"class": "Skyline", "seed": 100 + n * 13,
                                                           "standingRoofs": standing_roofs(spots)}]}]}
    rivals = [rival_instance(level, i + 1, spot) for i, spot in enumerate(spots)]
    roofs = obj("FlyerRoofs", [], [flyer_roof(i + 1, spot) for i, spot in enumerate(spots)])
    root = obj("Level%02d" % n, [], [look] + rivals + [roofs], active=False)
    root["_"] = "Level %d: %d rival%s, life %d, damage %s, drift %s deg/s, %s." % (
        n, level["rivals"], "" if level["rivals"] == 1 else "s", level["life"], level["damage"], level["speed"],
        level["look"].lower())
    return root


def levels_data():
    return [{"level": "Levels/Level%02d" % lv["number"],
             "kites": ["Levels/Level%02d/Rival%d" % (lv["number"], i + 1) for i in range(lv["rivals"])]}
            for lv in LEVELS]


# ---- the player's kite ----
def player_kite():
    models = [{"prefab": catalog.kite_prefab(k), "name": "Kite%02d" % k, "active": False}
              for k in range(1, catalog.kite_count() + 1)]
    string = {"class": "LineRenderer", "positions": [KITE_START, HANDS], "useWorldSpace": True,
              "startWidth": 0.045, "endWidth": 0.03, "material": catalog.reel_material(1)}
    return obj("PlayerKite", [
        {"class": "Rigidbody", "useGravity": False},
        {"class": "Animator", "controller": "anim/kite.json"},
        dict({"class": "KiteController", "minX": KITE_BOX["minX"], "minY": KITE_BOX["minY"],
              "maxX": KITE_BOX["maxX"], "maxY": KITE_BOX["maxY"]}, **PLAYER),
    ], [
        obj("Body", [], models, scale=[2.8, 2.8, 2.8]),
        obj("Dor", [string]),
    ], position=KITE_START, rotation=[CAMERA_PITCH, 0, 0])


# ---- the interface ----
def hud():
    """Level number (top left), rivals left (top right) and the health bar (top middle)."""
    level_badge = ui.image("LevelBadge", ui.rect(ui.TOP_LEFT, (36, -30), (330, 110)), ui.BAR, "Pill", raycast=False,
                           children=[ui.text("Label", "Level 1", ui.stretch((20, 0, 20, 0)), 60, ui.GOLD, True,
                                             effect="Outline", effect_color=[0, 0, 0, 0.5])])
    level_badge["components"].append({"class": "LevelHud", "levelText": "Canvas/HUD/LevelBadge/Label"})
    rivals = ui.image("RivalsBadge", ui.rect(ui.TOP_RIGHT, (-36, -30), (380, 110)), ui.BAR, "Pill", raycast=False,
                      children=[ui.text("Label", "Kites left", ui.rect(ui.LEFT, (40, 0), (250, 90)), 44, ui.SKY_TEXT,
                                        True, align="MiddleLeft"),
                                ui.text("Count", "1", ui.rect(ui.RIGHT, (-26, 0), (90, 100)), 72, ui.WHITE, True,
                                        align="MiddleRight", effect="Outline", effect_color=[0, 0, 0, 0.5])])
    # The life bar keeps clear of both badges down to a 4:3 screen (1440 reference units wide).
    health_back = ui.image("HealthFrame", ui.rect(ui.TOP, (0, -36), (580, 96)), ui.BAR, "Pill", raycast=False,
                           children=[ui.text("Heart", "LIFE", ui.rect(ui.LEFT, (28, 0), (120, 80)), 38,
                                             [1.0, 0.45, 0.45, 1], True, align="MiddleLeft")])
    health = {"name": "Health", "components": [
        ui.rect(ui.TOP, (58, -58), (410, 52)),
        {"class": "Slider", "minValue": 0, "maxValue": 100, "value": 100, "interactable": False, "showHandle": False,
         "fillColor": [0.30, 0.85, 0.40, 1]}]}
    return ui_obj(obj("HUD", [ui.stretch()], [level_badge, rivals, health_back, health]))


def player_controls(shown):
    stick = obj("Stick", [ui.rect(ui.BOTTOM_LEFT, (260, 250), (330, 330), pivot=[0.5, 0.5]),
                          {"class": "OnScreenStick"}])
    dheel = obj("Dheel", [ui.rect(ui.BOTTOM_RIGHT, (-210, 260), (210, 210), pivot=[0.5, 0.5]),
                          {"class": "OnScreenKey", "key": 101, "label": "E"}])
    khench = obj("Khench", [ui.rect(ui.BOTTOM_RIGHT, (-450, 150), (170, 170), pivot=[0.5, 0.5]),
                            {"class": "OnScreenKey", "key": 113, "label": "Q", "color": [0.25, 0.65, 0.94, 1]}])
    words = [ui.text("DheelHint", "let out", ui.rect(ui.BOTTOM_RIGHT, (-210, 120), (260, 60), pivot=[0.5, 0.5]),
                     34, ui.WHITE, True),
             ui.text("KhenchHint", "pull in", ui.rect(ui.BOTTOM_RIGHT, (-450, 35), (260, 60), pivot=[0.5, 0.5]),
                     34, ui.WHITE, True)]
    return ui_obj(obj("PlayerControls", [ui.stretch()], [stick, dheel, khench] + words, active=shown))


def hand_pointer():
    """Level 1's hint while the strings are crossed: a ring around the let-out key and a call to hold it."""
    ring = {"name": "Glow", "components": [ui.rect(ui.CENTER, (0, 0), (280, 280)),
                                           {"class": "Image", "style": "Pill", "color": [1.0, 0.86, 0.30, 0.35],
                                            "raycastTarget": False},
                                           {"class": "PopInTween", "playOnShown": True}]}
    call = ui.text("Call", "Hold E to cut!", ui.rect(ui.TOP, (0, 80), (520, 90)), 56, ui.GOLD, True,
                   effect="Outline", effect_color=ui.GOLD_EDGE, effect_size=5)
    return ui_obj(obj("HandPointer", [ui.rect(ui.BOTTOM_RIGHT, (-210, 260), (300, 300), pivot=[0.5, 0.5])],
                      [ring, call], active=False))


def stand_in_ui():
    """Panels the level manager points at, until the level's own interface is written."""
    def label(name, words):
        o = ui.text(name, words, ui.rect(ui.CENTER, (0, 120), (1000, 160)), 110, ui.GOLD, True, effect="Outline",
                    effect_color=ui.GOLD_EDGE, effect_size=6)
        o["active"] = False
        return o
    kids = [label("LevelComplete", "Level Complete"), label("LevelFailed", "Level Failed"),
            obj("PausePanel", [ui.stretch()], active=False)]
    ok = [ui.button("OK", "OK", ui.rect(ui.BOTTOM, (0, 60), ui.BUTTON_SIZE), "LevelManager", "LevelManagerScript",
                    "objectiveOkButton")]
    kids.append(ui.panel("ObjectivePanel", ui.rect(ui.CENTER, (0, 0), (900, 420)), [
        ui.text("Text", "", ui.rect(ui.TOP, (0, -70), (820, 160)), 56, ui.WHITE, True, wrap=True)] + ok,
        active=False))
    kids.append(ui.panel("TutorialPanel", ui.rect(ui.CENTER, (0, 0), (900, 420)), [], active=False))
    kids.append(obj("Loading", [ui.stretch(), {"class": "Image", "color": ui.LOADING_BACK}], [
        obj("Bar", [ui.rect(ui.CENTER, (0, -60), (900, 40)),
                    {"class": "Slider", "minValue": 0, "maxValue": 100, "interactable": False, "showHandle": False}]),
        ui.text("Percent", "0%", ui.rect(ui.CENTER, (0, 40), (400, 90)), 60)], active=False))
    fields = {"pausePanel": "Canvas/PausePanel", "levelCompleteDialogue": "Canvas/LevelComplete",
              "levelFailedDialogue": "Canvas/LevelFailed", "loadingbar": "Canvas/Loading/Bar",
              "loading": "Canvas/Loading", "loadingPercentageText": "Canvas/Loading/Percent",
              "gameOverScript": "GameOverScript", "objectivePanel": "Canvas/ObjectivePanel",
              "tutorialPanel": "Canvas/TutorialPanel", "objectiveText": "Canvas/ObjectivePanel/Text"}
    roots = [obj("GameOverScript", active=False)]
    return [ui_obj(k) for k in kids], fields, roots


def level_manager(ui_fields, hand_path):
    fields = {
        "levels": levels_data(),
        "levelPrefs": 1,
        "kitePrefs": 1,
        "reelPrefs": 1,
        "reel": "PlayerKite/Dor",
        "kites": ["PlayerKite/Body/Kite%02d" % k for k in range(1, catalog.kite_count() + 1)],
        "reelMaterials": [catalog.reel_material(r) for r in range(1, catalog.reel_count() + 1)],
        "reelWidths": [catalog.reel_width(r) for r in range(1, catalog.reel_count() + 1)],
        "scorePoints": 0,
        "gameOverPanelTime": 2,
        "playerControls": "Canvas/PlayerControls",
        "backgroundSound": "BackgroundSound",
        "levelFailedSound": "LevelFailedSound",
        "handPointerImage": hand_path,
    }
    fields.update(ui_fields)
    return obj("LevelManager", [dict({"class": "LevelManagerScript"}, **fields)])


def scene_doc():
    if gameplay_ui is not None:
        ui_children = [ui_obj(c) for c in gameplay_ui.canvas_children()]
        ui_fields = dict(gameplay_ui.level_manager_fields())
        ui_roots = list(gameplay_ui.other_roots())
    else:
        ui_children, ui_fields, ui_roots = stand_in_ui()
    hand_path = ui_fields.pop("handPointerImage", None)
    own_hand = hand_path is None
    if own_hand:
        hand_path = "Canvas/HandPointer"
    # The level manager shows the controls once the objective is confirmed.
    canvas_children = [hud(), player_controls(False)] + ([hand_pointer()] if own_hand else []) + ui_children
    canvas = ui_obj(obj("Canvas", [{"class": "Canvas", "referenceResolution": ui.REFERENCE,
                                    "matchWidthOrHeight": ui.MATCH_HEIGHT}], canvas_children))

    objects = [
        obj("Main Camera", [{"class": "Camera", "fieldOfView": 55, "nearClipPlane": 0.3, "farClipPlane": 700}],
            position=CAMERA_POS, rotation=[CAMERA_PITCH, 0, 0], tag="MainCamera"),
        obj("Levels", [], [level_root(lv) for lv in LEVELS]),
        obj("GameManager", [{"class": "GameManager", "kiteHealthSlider": "Canvas/HUD/Health"}]),
        obj("EnemySpawner", [{"class": "EnemySpawnScript", "enemyCountText": "Canvas/HUD/RivalsBadge/Count"}]),
        obj("AudioManager", [
            {"class": "AudioSource", "volume": 1},
            {"class": "AudioScript", "clickSound": "sounds/click.wav", "SettingsClick": "sounds/settings_click.wav",
             "levelCompleteClip": "sounds/level_complete.wav", "LevelFailedClip": "sounds/level_failed.wav",
             "kiteCutSound": "sounds/kite_cut.wav"}]),
        obj("BackgroundSound", [{"class": "AudioSource", "clip": "sounds/background_tune.wav", "volume": 0.5,
                                 "loop": True, "playOnShown": True}]),
        obj("LevelFailedSound", [{"class": "AudioSource", "clip": "sounds/level_failed.wav", "playOnShown": True}],
            active=False),
        player_kite(),
        level_manager(ui_fields, hand_path),
        canvas,
    ] + ui_roots
    return {
        "_": ["The scene every level is played in, written by tools/scenegen/gameplay.py: do not edit by hand.",
              "Thirty hidden level roots under Levels; the level manager shows the one saved in \"Level\"."],
        "objects": objects,
    }


def dumps_compact(value, indent=0):
    """JSON with lists of plain values (positions, colours) kept on one line, so the scene reads and diffs well."""
    pad = "  " * indent
    flat = json.dumps(value)
    if len(flat) <= 110 and (not isinstance(value, (dict, list)) or "{" not in flat[1:] or
                                        isinstance(value, dict) and flat.count("{") <= 2):
        return flat
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ['%s  %s: %s' % (pad, json.dumps(k), dumps_compact(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return json.dumps(value)
        items = [pad + "  " + dumps_compact(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)


def write_compact(path, doc):
    text = dumps_compact(doc) + "\n"
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old == text:
        return False
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def main():
    changed = catalog.write_json(os.path.join(catalog.PREFABS, RIVAL_PREFAB + ".json"), rival_prefab_doc())
    for name, look in LOOKS.items():
        changed += catalog.write_json(os.path.join(catalog.PREFABS, "Prefab", "Scenery", name + ".json"),
                                      look_prefab_doc(name, look))
    changed += write_compact(SCENE, scene_doc())
    print("gameplay: %d levels, %d rivals in all, %d files changed%s" % (
        len(LEVELS), sum(lv["rivals"] for lv in LEVELS), changed,
        "" if gameplay_ui else " (stand-in level panels: gameplay_ui.py is not there yet)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
