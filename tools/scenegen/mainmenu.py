#!/usr/bin/env python3
"""Writes assets/scenes/MainMenu.json: every front-end screen in one scene.

Each screen is a panel under "Canvas" and a script object at the root:
  main menu        Canvas/MainMenuPanel        + MainMenuScript
  kite shop        Canvas/KiteShopPanel        + KiteShopScript        (from shops_ui.py when present)
  reel shop        Canvas/ReelShopPanel        + ReelShopScript        (from shops_ui.py when present)
  level selection  Canvas/LevelSelectionPanel  + LevelSelectionScript
wired main menu -> kite shop -> reel shop -> level selection, each Back one step back. One loading cover
("Canvas/Loading", with "Bar" and "Percent") serves them all and is drawn last. The quit and lock dialogs pop
in over everything but the loading cover. The sky and the city are behind every screen, with a few kites up;
the top right stays free for the banner the main menu asks for.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

try:
    import shops_ui  # noqa: E402
except ImportError:
    shops_ui = None
try:
    import native_ad  # noqa: E402
except ImportError:
    native_ad = None

OUT = os.path.join(catalog.ROOT, "assets", "scenes", "MainMenu.json")
LEVELS = 30

MAIN = {"panel": "Canvas/MainMenuPanel", "script": "MainMenuScript"}
KITES = {"panel": "Canvas/KiteShopPanel", "script": "KiteShopScript"}
REELS = {"panel": "Canvas/ReelShopPanel", "script": "ReelShopScript"}
LEVEL_SELECTION = {"panel": "Canvas/LevelSelectionPanel", "script": "LevelSelectionScript"}
LOADING = {"loading": "Canvas/Loading", "loadingbar": "Canvas/Loading/Bar",
           "loadingPercentageText": "Canvas/Loading/Percent"}


def menu_call(op):
    return ui.call(MAIN["script"], "MainMenuScript", op)


def level_call(op, arg=None):
    return ui.call(LEVEL_SELECTION["script"], "LevelSelectionScript", op, arg)


def cash():
    """The cash pill at the top left; its amount keeps itself up to date."""
    pill = ui.cash_pill()
    amount = pill["children"][1]
    amount["components"].append({"class": "CashLabel"})
    return pill


# ---------------------------------------------------------------- the main menu

def main_menu_panel():
    title = ui.title_text("Title", "Skycut", ui.rect(ui.TOP_LEFT, (90, -170), (860, 230), pivot=[0, 1]), 200)
    title["components"][1]["alignment"] = "MiddleLeft"
    tagline = ui.text("Tagline", "Cut every rival kite from the sky",
                      ui.rect(ui.TOP_LEFT, (100, -395), (900, 70), pivot=[0, 1]), 46, ui.SKY_TEXT, True,
                      align="MiddleLeft")
    play = ui.button("PlayButton", "PLAY", ui.rect(ui.LEFT, (100, -60), (560, 170), pivot=[0, 0.5]), MAIN["script"],
                     "MainMenuScript", "PlayButton", color=ui.GREEN, font=80)
    kites = ui.button("KitesButton", "KITES", ui.rect(ui.LEFT, (100, -250), (270, 130), pivot=[0, 0.5]),
                      MAIN["script"], "MainMenuScript", "KiteSelectionButton", color=ui.ORANGE, font=ui.BUTTON_SMALL)
    reels = ui.button("ReelsButton", "REELS", ui.rect(ui.LEFT, (390, -250), (270, 130), pivot=[0, 0.5]),
                      MAIN["script"], "MainMenuScript", "ReelSelectionButton", color=ui.BLUE, font=ui.BUTTON_SMALL)
    rate = ui.button("RateUsButton", "RATE US", ui.rect(ui.BOTTOM_LEFT, (100, 50), (300, 115)), MAIN["script"],
                     "MainMenuScript", "RateUsButton", color=ui.PURPLE, font=ui.SMALL + 4)
    more = ui.button("MoreAppsButton", "MORE APPS", ui.rect(ui.BOTTOM_LEFT, (420, 50), (300, 115)), MAIN["script"],
                     "MainMenuScript", "MoreAppsButton", color=ui.PURPLE, font=ui.SMALL + 4)
    exit_button = ui.button("ExitButton", "EXIT", ui.rect(ui.BOTTOM_RIGHT, (-50, 50), (240, 115)), MAIN["script"],
                            "MainMenuScript", "Exitbtn", color=ui.RED, font=ui.BUTTON_SMALL)
    children = [cash(), title, tagline, play, kites, reels, rate, more, exit_button]
    if native_ad is not None:
        children.append(native_ad.panel())
    return ui.obj("MainMenuPanel", [ui.stretch()], children)


def exit_dialog():
    yes = ui.button("YesButton", "YES", ui.rect(ui.BOTTOM, (-200, 60), ui.BUTTON_SIZE), MAIN["script"],
                    "MainMenuScript", "YesButton", color=ui.GREEN)
    no = ui.button("NoButton", "NO", ui.rect(ui.BOTTOM, (200, 60), ui.BUTTON_SIZE), MAIN["script"],
                   "MainMenuScript", "NoButton", color=ui.RED)
    return ui.dialog("ExitDialogue", "Leaving already?", "Do you really want to quit Skycut?", [yes, no])


def main_menu_script():
    fields = {"class": "MainMenuScript",
              "currentPanel": MAIN["panel"], "currentScript": MAIN["script"],
              "nextPanel": KITES["panel"], "nextScript": KITES["script"],
              "Loading": LOADING["loading"], "loadingbar": LOADING["loadingbar"],
              "loadingPercentageText": LOADING["loadingPercentageText"],
              "ExitDialogue": "Canvas/ExitDialogue",
              "reelSelectionPanel": REELS["panel"], "reelSelectionScript": REELS["script"],
              "kiteSelectionPanel": KITES["panel"], "kiteSelectionScript": KITES["script"]}
    return ui.obj(MAIN["script"], [fields])


# ---------------------------------------------------------------- the level selection

COLUMNS = 10
CELL = 150
GAP = 26


LOCK_GREY = [0.42, 0.45, 0.52, 1]


def padlock(size=(44, 52)):
    """A small gold padlock: a shackle (a ring, drawn as a pill with a grey hole) over a rounded body."""
    w, h = size
    shackle = ui.image("Shackle", ui.rect(ui.TOP, (0, 0), (w * 0.72, h * 0.8), pivot=[0.5, 1]), ui.GOLD, "Pill",
                       raycast=False, children=[
                           ui.image("Hole", ui.rect(ui.CENTER, (0, 2), (w * 0.36, h * 0.46)), LOCK_GREY, "Pill",
                                    raycast=False)])
    body = ui.image("Body", ui.rect(ui.BOTTOM, (0, 0), (w, h * 0.56), pivot=[0.5, 0]), ui.GOLD, "Flat", 8,
                    outline=ui.GOLD_EDGE, outline_width=3, raycast=False)
    return ui.obj("Padlock", [ui.rect(ui.BOTTOM, (0, 16), size, pivot=[0.5, 0])], [shackle, body])


def level_button(n):
    """Level n's button; its first child is the lock mark (a grey face with a padlock) drawn under the number."""
    lock = ui.image("Lock", ui.stretch(), LOCK_GREY, "Button", 40, raycast=False, children=[padlock()])
    row, col = divmod(n - 1, COLUMNS)
    x = (col - (COLUMNS - 1) / 2) * (CELL + GAP)
    y = (1 - row) * (CELL + GAP)  # three rows about the grid's centre
    b = ui.button("Level%02d" % n, str(n), ui.rect(ui.CENTER, (x, y), (CELL, CELL)), LEVEL_SELECTION["script"],
                  "LevelSelectionScript", "LoadLevel", arg=n, color=ui.GREEN, font=60, children=[lock])
    label = b["children"][-1]["components"][0]
    label["anchoredPosition"] = [0, 22]  # above the padlock
    label["sizeDelta"] = [CELL - 20, 90]
    return b


def level_selection_panel():
    # Under the banner's band (on a 4:3 screen the banner spans two thirds of the top); the cash goes to the
    # bottom right on this screen.
    heading = ui.title_text("Title", "Choose a level",
                            ui.rect(ui.TOP_LEFT, (50, -ui.BANNER_BAND - 8), (880, 120), pivot=[0, 1]), 84)
    heading["components"][1]["alignment"] = "MiddleLeft"
    money = ui.cash_pill(rect_component=ui.rect(ui.BOTTOM_RIGHT, (-50, 50), (400, 110)))
    money["children"][1]["components"].append({"class": "CashLabel"})
    grid = ui.panel("Levels", ui.rect(ui.CENTER, (0, -50), (COLUMNS * (CELL + GAP) + 80, 3 * (CELL + GAP) + 70)),
                    [level_button(n) for n in range(1, LEVELS + 1)])
    grid["components"].append({"class": "FitWidth", "margin": 20})  # ten columns fit a 4:3 screen too
    back = ui.button("BackButton", "BACK", ui.rect(ui.BOTTOM_LEFT, (50, 45), (280, 125)), LEVEL_SELECTION["script"],
                     "LevelSelectionScript", "BackButton", color=ui.RED)
    hint = ui.text("Hint", "Win a level to open the next one", ui.rect(ui.BOTTOM, (0, 80), (1000, 60)), ui.SMALL + 4,
                   ui.SKY_TEXT, True)
    return ui.obj("LevelSelectionPanel", [ui.stretch()], [money, heading, grid, hint, back], active=False)


def lock_dialog():
    ok = ui.button("OkButton", "OK", ui.rect(ui.BOTTOM, (0, 60), ui.BUTTON_SIZE), LEVEL_SELECTION["script"],
                   "LevelSelectionScript", "OkButtonClick", color=ui.GREEN)
    return ui.dialog("LockLevelPanel", "Level locked", "Win the levels before it to fly this one.", [ok])


def level_selection_script():
    fields = {"class": "LevelSelectionScript",
              "levelButton": ["Canvas/LevelSelectionPanel/Levels/Level%02d" % n for n in range(1, LEVELS + 1)],
              "loading": LOADING["loading"], "loadingbar": LOADING["loadingbar"],
              "loadingPercentageText": LOADING["loadingPercentageText"],
              "lockLevelPanel": "Canvas/LockLevelPanel",
              "currentPanel": LEVEL_SELECTION["panel"], "currentScript": LEVEL_SELECTION["script"],
              "previousScript": REELS["script"], "previousPanel": REELS["panel"]}
    return ui.obj(LEVEL_SELECTION["script"], [fields], active=False)


# ---------------------------------------------------------------- the shops

def stand_in_shop(pair, title):
    """Until the shops' own screens are written: the screen's name on an empty panel."""
    panel = ui.obj(pair["panel"].split("/")[-1], [ui.stretch()], [
        cash(), ui.title_text("Title", title, ui.rect(ui.CENTER, (0, 0), (1200, 200)), 120)], active=False)
    return {"panel": panel, "script": ui.obj(pair["script"], [], active=False), "roots": []}


def shops():
    if shops_ui is not None:
        return shops_ui.kite_shop(MAIN, REELS), shops_ui.reel_shop(KITES, LEVEL_SELECTION)
    return stand_in_shop(KITES, "Kite shop"), stand_in_shop(REELS, "Reel shop")


# ---------------------------------------------------------------- the scene

def backdrop_kite(name, number, position, scale, anchor, yaw=0):
    return ui.obj(name, [], [
        {"prefab": catalog.kite_prefab(number), "name": "Body",
         "transform": {"position": position, "rotation": [-14, yaw, 0], "scale": [scale] * 3}},
        ui.obj("Dor", [{"class": "LineRenderer", "positions": [position, anchor], "startWidth": 0.02,
                        "endWidth": 0.03,
                        "material": {"color": [0.96, 0.94, 0.9, 0.9], "lit": False, "transparent": True}}]),
    ])


def scene():
    kite_shop, reel_shop = shops()
    canvas = ui.canvas([
        main_menu_panel(),
        kite_shop["panel"],
        reel_shop["panel"],
        level_selection_panel(),
        exit_dialog(),
        lock_dialog(),
        ui.loading_panel(),
    ])
    audio = ui.obj("AudioManager", [
        {"class": "AudioSource", "volume": 1},
        {"class": "AudioScript", "clickSound": "sounds/click.wav", "SettingsClick": "sounds/settings_click.wav",
         "levelCompleteClip": "sounds/level_complete.wav", "LevelFailedClip": "sounds/level_failed.wav",
         "kiteCutSound": "sounds/kite_cut.wav"}])
    music = ui.obj("BackgroundSound", [{"class": "AudioSource", "clip": "sounds/background_tune.wav", "volume": 0.4,
                                        "loop": True, "playOnShown": True}])
    backdrop = [
        backdrop_kite("Kite A", 3, [14, 31, 40], 2.6, [40, 14.6, 130]),
        backdrop_kite("Kite B", 9, [26, 24, 52], 2.4, [70, 14.6, 160], yaw=-12),
    ]
    return {
        "_": "Written by tools/scenegen/mainmenu.py.",
        "objects": ui.sky_and_city(seed=7) + backdrop + kite_shop["roots"] + reel_shop["roots"] + [
            audio, music, canvas,
            main_menu_script(), kite_shop["script"], reel_shop["script"], level_selection_script(),
        ],
    }


def main():
    changed = catalog.write_json(OUT, scene())
    print("mainmenu: %s%s%s" % ("written" if changed else "unchanged",
                                "" if shops_ui else " (stand-in shops)", "" if native_ad else " (no native ad)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
