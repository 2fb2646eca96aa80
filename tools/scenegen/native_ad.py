#!/usr/bin/env python3
"""The native ad panel: a card that a native ad of the primary network fills when one arrives.

`panel(parent)` gives the object to place under `parent` (the main menu puts it under "Canvas/MainMenuPanel", on
the right below the banner); it carries `NativeAdsScript` and a canvas group that keeps it invisible until an ad
has arrived, its icon hidden until then too. Run as a script it writes the test fixture
tests/fixtures/scenes/NativeAdPanel.json, the panel alone on a canvas.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

NAME = "NativeAdPanel"
SIZE = (760, 440)
ICON = 190
MENU_COLUMN = 920  # reference units from the menu's left edge to the end of its buttons and tagline
FIXTURE = os.path.join(catalog.ROOT, "tests", "fixtures", "scenes", "NativeAdPanel.json")

LIGHT = [0.98, 0.97, 0.93, 1]
AD_TAG = [1.0, 0.78, 0.10, 1]


def panel(parent="Canvas/MainMenuPanel", rect_component=None):
    """The panel object for under `parent`; its references are paths through `parent`."""
    me = parent + "/" + NAME
    w, h = SIZE
    tag = ui.image("AdTag", ui.rect(ui.TOP_LEFT, (28, -26), (76, 44), pivot=[0, 1]), AD_TAG, "Flat", 10, raycast=False,
                   children=[ui.text("Label", "Ad", ui.stretch(), 30, ui.INK, True, effect="None")])
    choices = ui.obj("AdChoices", [ui.rect(ui.TOP_RIGHT, (-24, -24), (44, 44), pivot=[1, 1]),
                                   {"class": "RawImage", "raycastTarget": False}])
    icon = ui.obj("Icon", [ui.rect(ui.TOP_LEFT, (36, -94), (ICON, ICON), pivot=[0, 1]), {"class": "RawImage"}],
                  active=False)
    left = 36 + ICON + 30
    heading = ui.text("Headline", "", ui.rect(ui.TOP_LEFT, (left, -92), (w - left - 36, 70), pivot=[0, 1]), 44,
                      ui.INK, True, align="MiddleLeft", effect="None")
    advertiser = ui.text("Advertiser", "", ui.rect(ui.TOP_LEFT, (left, -166), (w - left - 36, 50), pivot=[0, 1]),
                         ui.SMALL, [0.35, 0.38, 0.48, 1], align="MiddleLeft", effect="None")
    store_pill = ui.image("StorePill", ui.rect(ui.TOP_LEFT, (left, -232), (260, 56), pivot=[0, 1]), ui.GREEN, "Pill",
                          raycast=False,
                          children=[ui.text("Store", "", ui.stretch((16, 0, 16, 0)), 30, ui.WHITE, True,
                                            effect="None")])
    body = ui.text("Body", "", ui.rect(ui.BOTTOM, (0, 22), (w - 72, 100), pivot=[0.5, 0]), ui.BODY - 2, ui.INK,
                   align="UpperLeft", effect="None", wrap=True)
    card = {"class": "Image", "style": "Panel", "color": LIGHT, "cornerRadius": 36, "outlineColor": ui.CARD_RIM,
            "outlineWidth": 5}
    script = {"class": "NativeAdsScript",
              "nativeAdCanvas": me,
              "nativeAdIconImage": me + "/Icon",
              "nativeAdChoicesAdImage": me + "/AdChoices",
              "nativeAdHeadingText": me + "/Headline",
              "nativeAdAdvertiserText": me + "/Advertiser",
              "nativeAdStoreText": me + "/StorePill/Store",
              "nativeAdBodyText": me + "/Body"}
    rc = rect_component or ui.rect(ui.RIGHT, (-60, -40), SIZE, pivot=[1, 0.5])
    # Invisible until an ad arrives: the panel only ever raises its canvas group to full opacity.
    # On a 4:3 screen the menu is narrow: the panel shrinks towards its right edge, clear of the menu's buttons.
    fit = {"class": "FitWidth", "margin": 30, "reserved": MENU_COLUMN}
    return ui.obj(NAME, [rc, card, {"class": "CanvasGroup", "alpha": 0}, script, fit],
                  [tag, choices, icon, heading, advertiser, store_pill, body])


def fixture():
    """The panel alone on a canvas, for tests."""
    menu = ui.obj("Menu", [ui.stretch()], [panel("Canvas/Menu")])
    canvas = ui.obj("Canvas", [{"class": "Canvas", "referenceResolution": ui.REFERENCE,
                                "matchWidthOrHeight": ui.MATCH_HEIGHT}], [menu], layer="UI")
    return {"_": "Written by tools/scenegen/native_ad.py: the native ad panel alone on a canvas.",
            "objects": [{"name": "Main Camera", "components": [{"class": "Camera"}]}, canvas]}


def main():
    changed = catalog.write_json(FIXTURE, fixture())
    print("native_ad: %s" % ("written" if changed else "unchanged"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
