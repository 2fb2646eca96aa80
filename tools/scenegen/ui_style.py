#!/usr/bin/env python3
"""The menus' shared look: colours, font sizes and small builders of interface objects.

Every front-end screen (main menu, shops, level selection, dialogs) is written with these, so that they read
as one game. Positions and sizes are reference units of a canvas that fits the screen's height: it is always
1080 units high and as wide as the screen's shape makes it (1920 at 16:9, 2400 on a 20:9 phone). Lay screens
out from the edges (anchors) rather than from a fixed width.

The objects returned are plain dicts in the scene-file form (see src/platform/data/SceneFile.h).
"""

# ---- the canvas ----
REFERENCE = [1920, 1080]
MATCH_HEIGHT = 1.0  # the layout keeps its height on every phone; wider screens only get more room at the sides
BANNER_BAND = 150  # reference units: the menu's 50 dp banner, a dp being a 360th of a landscape screen's height

# The banner the main menu asks for sits at the top right: 320 x 50 density units, which is 960 x 150 reference
# units on a canvas that fits the height. Nothing a player must reach may lie under it.
BANNER_AREA = [960 + 24, 150 + 16]

# ---- colours (RGBA, 0..1) ----
WHITE = [1, 1, 1, 1]
INK = [0.16, 0.18, 0.28, 1]            # body text on light cards
CARD = [0.98, 0.96, 0.90, 1]           # dialog boxes
CARD_RIM = [1.0, 0.62, 0.15, 1]
NAVY = [0.10, 0.16, 0.38, 0.92]        # screen panels over the sky
NAVY_RIM = [1, 1, 1, 0.28]
BAR = [0.06, 0.09, 0.22, 0.78]         # the top bars and the cash pill
SHADE = [0.02, 0.03, 0.10, 0.62]       # behind a dialog
GOLD = [1.0, 0.86, 0.30, 1]            # the title and the cash
GOLD_EDGE = [0.55, 0.20, 0.05, 1]
SKY_TEXT = [0.86, 0.93, 1, 1]

GREEN = [0.22, 0.78, 0.36, 1]          # go on: Play, Next, Yes, buy
ORANGE = [1.0, 0.58, 0.15, 1]          # the shops
BLUE = [0.22, 0.55, 0.98, 1]           # secondary choices
PURPLE = [0.58, 0.34, 0.90, 1]
RED = [0.90, 0.26, 0.24, 1]            # leave: Exit, No, Back
GREY = [0.55, 0.58, 0.64, 1]           # locked

LOADING_BACK = [0.05, 0.08, 0.20, 0.97]
LOADING_FILL = [0.25, 0.80, 1.0, 1]

# ---- font sizes (reference units) ----
TITLE = 150
HEADING = 72
BUTTON = 54
BUTTON_SMALL = 42
BODY = 40
SMALL = 32

# ---- touchable sizes (reference units; 1080 is the screen's height) ----
BIG_BUTTON = [520, 150]   # the main action of a screen
BUTTON_SIZE = [380, 130]
ROUND_BUTTON = [150, 150]
MIN_TOUCH = 110           # nothing pressable is smaller than this either way

# Anchor points: [x, y] fractions of the parent, 0,0 bottom-left.
CENTER = [0.5, 0.5]
TOP = [0.5, 1]
BOTTOM = [0.5, 0]
LEFT = [0, 0.5]
RIGHT = [1, 0.5]
TOP_LEFT = [0, 1]
TOP_RIGHT = [1, 1]
BOTTOM_LEFT = [0, 0]
BOTTOM_RIGHT = [1, 0]


def rect(anchor=CENTER, pos=(0, 0), size=(100, 100), pivot=None):
    """A RectTransform pinned at one anchor point of its parent (the pivot there too unless given)."""
    return {"class": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot if pivot is not None else anchor), "anchoredPosition": list(pos),
            "sizeDelta": list(size)}


def stretch(margins=(0, 0, 0, 0)):
    """A RectTransform that fills its parent, inset by (left, bottom, right, top)."""
    left, bottom, right, top = margins
    return {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [(left - right) / 2, (bottom - top) / 2], "sizeDelta": [-(left + right), -(bottom + top)]}


def obj(name, components=None, children=None, active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def text_component(words, size=BODY, color=WHITE, bold=False, align="MiddleCenter", effect="Shadow",
                   effect_color=None, effect_size=3, wrap=False):
    c = {"class": "Text", "text": words, "fontSize": size, "color": list(color), "alignment": align,
         "fontStyle": "Bold" if bold else "Regular", "effect": effect}
    if effect != "None":
        c["effectColor"] = list(effect_color or [0, 0, 0, 0.45])
        c["effectSize"] = effect_size
    if wrap:
        c["wrap"] = True
    # Words never catch a finger meant for the button under them.
    c["raycastTarget"] = False
    return c


def text(name, words, rect_component, size=BODY, color=WHITE, bold=False, **kw):
    """A text object."""
    return obj(name, [rect_component, text_component(words, size, color, bold, **kw)])


def title_text(name, words, rect_component, size=TITLE):
    """The game's big gold lettering with a dark brown rim."""
    return text(name, words, rect_component, size, GOLD, True, effect="Outline", effect_color=GOLD_EDGE,
                effect_size=max(4, size // 18))


def image(name, rect_component, color, style="Flat", radius=0, outline=None, outline_width=0, raycast=True,
          children=None, active=True):
    img = {"class": "Image", "style": style, "color": list(color)}
    if radius:
        img["cornerRadius"] = radius
    if outline:
        img["outlineColor"] = list(outline)
        img["outlineWidth"] = outline_width
    if not raycast:
        img["raycastTarget"] = False
    return obj(name, [rect_component, img], children, active)


def panel(name, rect_component, children=None, color=NAVY, active=True):
    """A rounded card with a soft shadow and a light rim."""
    return image(name, rect_component, color, "Panel", 48, NAVY_RIM, 4, children=children, active=active)


def call(target, cls, op, arg=None):
    """One entry of a list of calls."""
    c = {"object": target, "component": cls, "op": op}
    if arg is not None:
        c["arg"] = str(arg)
    return c


def button(name, label, rect_component, target=None, cls=None, op=None, arg=None, color=GREEN, font=BUTTON,
           calls=None, children=None, active=True, interactable=True):
    """A raised glossy button with a bold label.

    `target`/`cls`/`op` (and `arg` for an operation that takes a text) name the one operation it calls; `calls`
    gives a whole list instead (or more after it). `children` come before the label; a lock mark that must be the
    button's first child goes there.
    """
    on_click = []
    if op is not None:
        on_click.append(call(target, cls, op, arg))
    on_click += calls or []
    btn = {"class": "Button", "onClick": on_click}
    if not interactable:
        btn["interactable"] = False
    w, h = rect_component["sizeDelta"]
    kids = list(children or [])
    if label:
        kids.append(text("Text", label, rect(CENTER, (0, 4), (w - 24, h)), font, WHITE, True, effect="Outline",
                         effect_color=[0, 0, 0, 0.35], effect_size=3))
    radius = min(40, h * 0.3)
    return obj(name, [rect_component, {"class": "Image", "style": "Button", "color": list(color),
                                       "cornerRadius": radius}, btn], kids, active)


def cash_pill(name="Cash", rect_component=None, value_name="Amount", words="0$"):
    """The player's cash: a dark pill with a gold coin and the amount. Its text object is `value_name`."""
    rc = rect_component or rect(TOP_LEFT, (32, -28), (400, 110))
    w, h = rc["sizeDelta"]
    coin = image("Coin", rect(LEFT, (18, 0), (h - 30, h - 30)), GOLD, "Pill", outline=GOLD_EDGE, outline_width=5,
                 raycast=False, children=[text("Sign", "$", stretch(), int(h * 0.5), GOLD_EDGE, True, effect="None")])
    amount = text(value_name, words, rect(LEFT, (h, 0), (w - h - 24, h)), int(h * 0.46), GOLD, True,
                  align="MiddleLeft")
    return image(name, rc, BAR, "Pill", raycast=False, children=[coin, amount])


def dialog(name, title, body, buttons, size=(900, 560), active=False, extra=None):
    """A pop-in dialog: a shade over the whole screen whose first child is the box that grows in.

    `buttons` are button objects placed on the box (give them rects anchored to BOTTOM); `extra` more children
    of the box. The box's texts are "Title" and "Body".
    """
    box_children = []
    if title:
        box_children.append(text("Title", title, rect(TOP, (0, -50), (size[0] - 80, 100)), 64, [0.85, 0.30, 0.10, 1],
                                 True, effect="None"))
    if body:
        box_children.append(text("Body", body, rect(CENTER, (0, 40), (size[0] - 120, size[1] - 330)), BODY, INK,
                                 effect="None", wrap=True))
    box_children += extra or []
    box_children += buttons
    box = obj("Box", [rect(CENTER, (0, 0), size),
                      {"class": "Image", "style": "Panel", "color": CARD, "cornerRadius": 44, "outlineColor": CARD_RIM,
                       "outlineWidth": 8},
                      {"class": "PopInTween"}], box_children)
    return obj(name, [stretch(), {"class": "Image", "color": SHADE}], [box], active)


def loading_panel(name="Loading", words="Loading"):
    """The cover over a change of screen: "Bar" (a slider 0..100) and "Percent" (its text), hidden until used.

    Write it last under the canvas so that it covers everything.
    """
    bar = obj("Bar", [rect(CENTER, (0, -60), (900, 56)),
                      {"class": "Slider", "minValue": 0, "maxValue": 100, "value": 0, "wholeNumbers": True,
                       "interactable": False, "showHandle": False, "fillColor": LOADING_FILL, "raycastTarget": False}])
    percent = text("Percent", "0%", rect(CENTER, (0, -150), (600, 80)), 56, WHITE, True)
    label = title_text("Label", words, rect(CENTER, (0, 90), (1200, 170)), 120)
    return obj(name, [stretch(), {"class": "Image", "color": LOADING_BACK}], [label, bar, percent], active=False)


def canvas(children, name="Canvas"):
    """The interface root "Canvas"."""
    return obj(name, [{"class": "Canvas", "referenceResolution": REFERENCE, "matchWidthOrHeight": MATCH_HEIGHT}],
               children, layer="UI")


def sky_and_city(seed=7):
    """The late-afternoon sky over the rooftops, seen from a roof: camera, sun, sky and city as root objects."""
    return [
        obj("Main Camera", [{"class": "Camera", "fieldOfView": 55}], tag="MainCamera",
            transform={"position": [0, 15.5, 0], "rotation": [-18, 0, 0]}),
        obj("Sun", [{"class": "Light", "color": [1.0, 0.82, 0.6, 1], "intensity": 1.05}],
            transform={"rotation": [16, -140, 0]}),
        obj("Sky", [{"class": "Sky", "topColor": [0.27, 0.45, 0.74, 1], "horizonColor": [0.97, 0.78, 0.56, 1],
                     "sunColor": [1.0, 0.8, 0.5, 1], "sunSize": 1.4, "cloudCover": 0.5, "fogDensity": 0.0032}]),
        obj("City", [{"class": "Skyline", "seed": seed, "areaMin": [-240, 18], "areaMax": [220, 420],
                      "maxHeight": 22}]),
    ]
