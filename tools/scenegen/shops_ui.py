#!/usr/bin/env python3
"""The kite shop and the reel shop for the "MainMenu" scene (tools/scenegen/mainmenu.py calls these).

kite_shop(prev, next) and reel_shop(prev, next), where prev and next are the neighbouring screens as
{"panel": "Canvas/...Panel", "script": "...Script"}, each return
  {"panel":  the screen's panel, for under "Canvas" (hidden),
   "script": the root object carrying KiteSelection or ReelSelection (hidden), with the shop's 3D showroom
             below it: the preview camera, the 25 kites or 6 reels turning on their stand, and the kite shop's
             fire sparks. Being children of the script object they are shown exactly while the shop is,
   "roots":  other root objects (none)}.
The loading fields point at "Canvas/Loading", "Canvas/Loading/Bar" and "Canvas/Loading/Percent".

The showroom's camera has a depth above the menu's own camera, so while a shop is shown the screen shows the
item on its stand against the sky and the rooftops; the panel keeps the middle of the screen clear for it.
Prices come from assets/config/catalog.json, the same number shown and charged. The shops check their values
when the scene loads: a shown price that differs from the charged one, a price below 0, or a list shorter than
KiteList/ReelList is logged as an error naming the file and the field, and the shop never sells that item
(its lock and price still show; Buy and Next on it open no dialog).

Run as a script to write tests/fixtures/shops/Shops.json: both shops between two stand-in screens, the kite
shop open, for tests and for looking at (`--out assets/scenes/ShopPreview.json [--reel]` writes a copy the
game can open with --scene; keep it out of the repository).
"""
import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

LOADING = {"loading": "Canvas/Loading", "loadingbar": "Canvas/Loading/Bar",
           "loadingPercentageText": "Canvas/Loading/Percent"}
KITE_SHOP = {"panel": "Canvas/KiteShopPanel", "script": "KiteShopScript"}
REEL_SHOP = {"panel": "Canvas/ReelShopPanel", "script": "ReelShopScript"}

# The showroom: a stand in the sky away from the menu's own view, looked at from a little below.
CAMERA_POSITION = [-150, 19, 0]
CAMERA_PITCH = -16  # looking up: the sky behind the item, the rooftops along the bottom
CAMERA_ROTATION = [CAMERA_PITCH, 0, 0]
STAND_POSITION = [-150, 19 + 2.17, 5.83]  # 6.2 ahead and a tenth of the view above its middle
PREVIEW_DEPTH = 1  # above the menu camera's 0
KITE_TURN = 45     # degrees per second
REEL_TURN = 35

PRICE_TAG_WIDTH = 440  # reference pixels: the lock and a four-digit price side by side, clear of the Buy button
NAME_PLATE = (580, 130)  # reference pixels: the longest name at 70 fits, and the Buy button stays clear
LOCK_GREY = [0.42, 0.45, 0.52, 1]
VIDEO = [0.58, 0.34, 0.90, 1]


def load_catalog():
    with open(catalog.CATALOG, encoding="utf-8") as f:
        return json.load(f)


# ---------------------------------------------------------------- pieces of the panel

def padlock(size=(52, 62)):
    """The lock mark: a gold padlock, shackle over body."""
    w, h = size
    shackle = ui.image("Shackle", ui.rect(ui.TOP, (0, 0), (w * 0.72, h * 0.8), pivot=[0.5, 1]), ui.GOLD, "Pill",
                       raycast=False, children=[
                           ui.image("Hole", ui.rect(ui.CENTER, (0, 2), (w * 0.36, h * 0.46)), ui.BAR, "Pill",
                                    raycast=False)])
    body = ui.image("Body", ui.rect(ui.BOTTOM, (0, 0), (w, h * 0.56), pivot=[0.5, 0]), ui.GOLD, "Flat", 8,
                    outline=ui.GOLD_EDGE, outline_width=3, raycast=False)
    return ui.obj("Padlock", [ui.rect(ui.CENTER, (0, 0), size)], [shackle, body])


def price_tag(price_text_name):
    """The price pill: the lock mark at its left while the item is locked, then the price or "Unlocked"."""
    lock = ui.obj("Lock", [ui.rect(ui.LEFT, (30, 0), (70, 70))], [padlock()], active=False)
    words = ui.text(price_text_name, "Unlocked", ui.rect(ui.CENTER, (0, 0), (250, 100)), 54, ui.GOLD, True,
                    effect="Outline", effect_color=ui.GOLD_EDGE, effect_size=3)
    return ui.image("PriceTag", ui.rect(ui.CENTER, (0, -280), (PRICE_TAG_WIDTH, 110)), ui.BAR, "Pill", raycast=False,
                    children=[lock, words])


def arrow(name, glyph, anchor, x, script, cls, op):
    b = ui.button(name, glyph, ui.rect(anchor, (x, 40), (170, 170)), script, cls, op, color=ui.ORANGE, font=72)
    b["components"][1]["cornerRadius"] = 42  # the face's gloss keeps to corners this round
    return b


def name_label(name, words, number, count, active):
    """The item's name under its stand, with its place in the shop: one per item, shown with its preview. The
    words sit on a plate like the price's, so that a long kite tail hanging behind them never makes them hard to
    read; the plate stops short of the Buy button beside the price."""
    title = ui.title_text("Name", words, ui.rect(ui.CENTER, (0, 16), (560, 96)), 70)
    place = ui.text("Place", "%d / %d" % (number, count), ui.rect(ui.CENTER, (0, -38), (300, 50)), ui.SMALL,
                    ui.SKY_TEXT, True)
    plate = ui.image(name, ui.rect(ui.CENTER, (0, -150), NAME_PLATE), ui.BAR, "Flat", 36, raycast=False,
                     children=[title, place], active=active)
    return plate


def buy_dialog(script, cls, what):
    yes = ui.button("YesButton", "YES", ui.rect(ui.BOTTOM, (-170, 60), (300, 130)), script, cls, "UnlockYesFun",
                    color=ui.GREEN)
    no = ui.button("NoButton", "NO", ui.rect(ui.BOTTOM, (170, 60), (300, 130)), script, cls, "UnlockNoBtn",
                   color=ui.RED)
    return ui.dialog("UnlockDialog", "Buy this %s?" % what,
                     "The price shown comes out of your cash and the %s is yours for good." % what, [yes, no])


def cash_dialog(script, cls):
    ok = ui.button("OkButton", "OK", ui.rect(ui.BOTTOM, (-190, 60), (300, 130)), script, cls, "CashOKBtnFun",
                   color=ui.GREEN)
    video = ui.button("VideoButton", "VIDEO +100$", ui.rect(ui.BOTTOM, (160, 60), (380, 130)), script, cls,
                      "CashOKBtnFun", color=VIDEO, font=ui.BUTTON_SMALL, calls=[ui.call(script, cls, "showAd")])
    return ui.dialog("NotEnoughCash", "Not enough cash",
                     "Win levels to earn 500$ each, or watch a video for 100$.", [ok, video])


def shop_panel(pair, script, cls, title, item, names, price_text_name):
    """The screen's widgets: cash and title under it at the top left (the top right is the banner's), the arrows at the
    sides, the name, price and Buy under the stand, Back, the video and Next along the bottom, the dialogs."""
    name = pair["panel"].split("/")[-1]
    # Under the cash, below the banner's band: on a 4:3 screen the banner spans two thirds of the top.
    heading = ui.title_text("Title", title, ui.rect(ui.TOP_LEFT, (40, -ui.BANNER_BAND - 8), (470, 110), pivot=[0, 1]),
                            76)
    heading["components"][1]["alignment"] = "MiddleLeft"
    labels = [name_label("%s%02d" % (item, n), names[n - 1], n, len(names), n == 1) for n in range(1, len(names) + 1)]
    buy = ui.button("BuyButton", "BUY", ui.rect(ui.CENTER, (390, -280), (300, 125)), script, cls, "NextBtnFun",
                    color=ui.GREEN, active=False)
    back = ui.button("BackButton", "BACK", ui.rect(ui.BOTTOM_LEFT, (50, 45), (300, 130)), script, cls,
                     "BackButtonFun", color=ui.RED)
    video = ui.button("VideoButton", "VIDEO +100$", ui.rect(ui.BOTTOM, (0, 45), (440, 130)), script, cls, "showAd",
                      color=VIDEO, font=ui.BUTTON_SMALL)
    go = ui.button("NextButton", "NEXT", ui.rect(ui.BOTTOM_RIGHT, (-50, 45), (320, 140)), script, cls, "NextBtnFun",
                   color=ui.GREEN)
    children = [ui.cash_pill(), heading] + labels + [
        price_tag(price_text_name), buy,
        arrow("LeftButton", "\u25c0", ui.LEFT, 60, script, cls, "LeftFun"),
        arrow("RightButton", "\u25b6", ui.RIGHT, -60, script, cls, "RightFun"),
        back, video, go,
        buy_dialog(script, cls, item.lower()), cash_dialog(script, cls)]
    return ui.obj(name, [ui.stretch()], children, active=False)


# ---------------------------------------------------------------- the showroom

def preview_camera():
    return ui.obj("PreviewCamera", [{"class": "Camera", "fieldOfView": 42, "depth": PREVIEW_DEPTH}],
                  transform={"position": CAMERA_POSITION, "rotation": CAMERA_ROTATION})


def showroom(items, extra=None):
    return ui.obj("Showroom", [], [preview_camera(), ui.obj("Stand", [], items, transform={"position": STAND_POSITION})]
                  + (extra or []))


def kite_preview(n):
    return {"prefab": catalog.kite_prefab(n), "name": "Kite%02d" % n, "active": n == 1,
            "transform": {"position": [0, 0.3, 0], "rotation": [CAMERA_PITCH, 0, 0], "scale": [1.75, 1.75, 1.75]},
            "components": [{"class": "ShowcaseTurntable", "degreesPerSecond": KITE_TURN}]}


def reel_preview(n):
    return {"prefab": catalog.reel_prefab(n), "name": "Reel%d" % n, "active": n == 1,
            "transform": {"position": [0, -0.55, 0], "rotation": [CAMERA_PITCH - 20, 0, 0], "scale": [1.05, 1.05, 1.05]},
            "components": [{"class": "ShowcaseTurntable", "degreesPerSecond": REEL_TURN}]}


def fire():
    """The sparks of a step: a gush of embers from below the kite, hidden until the first step."""
    return ui.obj("FireParticles", [{"class": "ParticleEffect", "preset": "FireSparks", "playOnShown": False}],
                  active=False, transform={"position": [STAND_POSITION[0], STAND_POSITION[1] - 1.35,
                                                        STAND_POSITION[2]]})


# ---------------------------------------------------------------- the screens

def neighbours(pair, prev, nxt):
    return {"currentPanel": pair["panel"], "currentScript": pair["script"],
            "previousPanel": prev["panel"], "previousScript": prev["script"],
            "nextScript": nxt["script"], "nextPanel": nxt["panel"]}


def common_fields(pair, prev, nxt, price_text):
    panel = pair["panel"]
    fields = {"isLocked": False, "totalEarningTxt": panel + "/Cash/Amount",
              price_text[0]: panel + "/PriceTag/" + price_text[1],
              "lockedImage": panel + "/PriceTag/Lock",
              "rightButton": panel + "/RightButton", "leftButton": panel + "/LeftButton"}
    return fields


def tail_fields(pair, prev, nxt):
    panel = pair["panel"]
    fields = {"unlockDialog": panel + "/UnlockDialog", "insuficientCash": panel + "/NotEnoughCash"}
    fields.update(neighbours(pair, prev, nxt))
    fields.update(LOADING)
    fields["buyBtn"] = panel + "/BuyButton"
    return fields


def kite_shop(prev, nxt, pair=KITE_SHOP):
    cat = load_catalog()["kites"]
    names = [k["name"] for k in cat]
    prices = [k["price"] for k in cat]
    script, panel = pair["script"], pair["panel"]
    stand = script + "/Showroom/Stand/"
    fields = {"class": "KiteSelection"}
    fields.update(common_fields(pair, prev, nxt, ("Kitepricetxt", "Price")))
    fields["KiteList"] = [stand + "Kite%02d" % n for n in range(1, len(cat) + 1)]
    fields["Kites"] = [panel + "/Kite%02d" % n for n in range(1, len(cat) + 1)]
    fields["Kiteprice"] = prices
    for n in range(2, len(cat) + 1):
        fields["Kite%dPrice" % n] = prices[n - 1]
    fields.update(tail_fields(pair, prev, nxt))
    fields["wCam"] = script + "/Showroom/PreviewCamera"
    fields["fireParticles"] = script + "/Showroom/FireParticles"
    room = showroom([kite_preview(n) for n in range(1, len(cat) + 1)], [fire()])
    return {"panel": shop_panel(pair, script, "KiteSelection", "Kite shop", "Kite", names, "Price"),
            "script": ui.obj(script, [fields], [room], active=False),
            "roots": []}


def reel_shop(prev, nxt, pair=REEL_SHOP):
    cat = load_catalog()["reels"]
    names = [r["name"] for r in cat]
    prices = [r["price"] for r in cat]
    script, panel = pair["script"], pair["panel"]
    stand = script + "/Showroom/Stand/"
    fields = {"class": "ReelSelection"}
    fields.update(common_fields(pair, prev, nxt, ("Reelpricetxt", "Price")))
    fields["ReelList"] = [stand + "Reel%d" % n for n in range(1, len(cat) + 1)]
    fields["Reels"] = [panel + "/Reel%02d" % n for n in range(1, len(cat) + 1)]
    fields["Reelprice"] = prices
    for n in range(2, len(cat) + 1):
        fields["Reel%dPrice" % n] = prices[n - 1]
    fields.update(tail_fields(pair, prev, nxt))
    room = showroom([reel_preview(n) for n in range(1, len(cat) + 1)])
    return {"panel": shop_panel(pair, script, "ReelSelection", "Reel shop", "Reel", names, "Price"),
            "script": ui.obj(script, [fields], [room], active=False),
            "roots": []}


# ---------------------------------------------------------------- a scene of the two shops alone

def stand_in(name, words, active=False):
    """A neighbouring screen: its name on the sky, and an empty script object."""
    panel = ui.obj(name + "Panel", [ui.stretch()], [
        ui.title_text("Title", words, ui.rect(ui.CENTER, (0, 0), (1200, 200)), 120)], active=active)
    return panel, ui.obj(name + "Script", [], active=active)


def preview_scene(open_shop="kite"):
    before = {"panel": "Canvas/BeforePanel", "script": "BeforeScript"}
    after = {"panel": "Canvas/AfterPanel", "script": "AfterScript"}
    kites = kite_shop(before, REEL_SHOP)
    reels = reel_shop(KITE_SHOP, after)
    opened = kites if open_shop == "kite" else reels
    opened["panel"]["active"] = True
    opened["script"]["active"] = True
    before_panel, before_script = stand_in("Before", "Main menu")
    after_panel, after_script = stand_in("After", "Level selection")
    audio = ui.obj("AudioManager", [
        {"class": "AudioSource", "volume": 1},
        {"class": "AudioScript", "clickSound": "sounds/click.wav", "SettingsClick": "sounds/settings_click.wav",
         "levelCompleteClip": "sounds/level_complete.wav", "LevelFailedClip": "sounds/level_failed.wav",
         "kiteCutSound": "sounds/kite_cut.wav"}])
    canvas = ui.canvas([before_panel, kites["panel"], reels["panel"], after_panel, ui.loading_panel()])
    return {"_": "Written by tools/scenegen/shops_ui.py: the two shops between stand-in screens.",
            "objects": ui.sky_and_city(seed=7) + kites["roots"] + reels["roots"] + [
                ui.obj("AdsService", [{"class": "AdsPluginScript"}]), audio, canvas,
                before_script, kites["script"], reels["script"], after_script]}


FIXTURE = os.path.join(catalog.ROOT, "tests", "fixtures", "shops", "Shops.json")


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", default=FIXTURE, help="where to write the scene of the two shops")
    p.add_argument("--reel", action="store_true", help="open the reel shop instead of the kite shop")
    a = p.parse_args(argv)
    changed = catalog.write_json(a.out, preview_scene("reel" if a.reel else "kite"))
    print("shops_ui: %s %s" % (os.path.relpath(a.out, catalog.ROOT), "written" if changed else "unchanged"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
