#!/usr/bin/env python3
"""Writes assets/scenes/AdsTest.json: the developers' ad test screen over the evening sky.

The scene holds its own ad service (so it works when opened straight away with `skycut --scene AdsTest`) and the
`DemoScene` component, whose nine immediate-mode buttons drive every operation of the service. The free place
under the right column holds two canvas buttons for the medium rectangle, which comes up at the bottom left: one
asks for it, one takes it away again; below them the test screen's banner comes up at the bottom right. The scene
is for developers only and is not in the player's build list.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

OUT = os.path.join(catalog.ROOT, "assets", "scenes", "AdsTest.json")
RIGHT_COLUMN = (0.55, 0.90)  # the test screen's right column, fractions of the screen's width


def rectangle_button(name, words, left, right, target, cls, op):
    # Anchored by fractions of the screen, so it stays under the right column at any size, clear of the banner the
    # test screen asks for at the bottom right (50 of the screen's 360 density units high: 0.139 of its height).
    rc = {"class": "RectTransform", "anchorMin": [left, 0.155], "anchorMax": [right, 0.255], "pivot": [0.5, 0.5],
          "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}
    b = ui.button(name, words, rc, target, cls, op, color=ui.PURPLE, font=44)
    # The helper rounds the corners and sizes the label from a fixed size; this button stretches with the screen.
    b["components"][1]["cornerRadius"] = 30
    b["children"][-1]["components"][0] = ui.stretch((12, 0, 12, 0))
    return b


def rectangle_buttons():
    """The medium rectangle's pair under the right column: one asks for it, one takes it off the screen again, as
    the rectangle covers most of the left column while it is up."""
    gap = 0.01
    middle = (RIGHT_COLUMN[0] + RIGHT_COLUMN[1]) / 2
    return [rectangle_button("RectangleButton", "Request\nRectangle", RIGHT_COLUMN[0], middle - gap / 2,
                             "AdTestScreen", "DemoScene", "ShowRectangleAd"),
            rectangle_button("HideRectangleButton", "Hide\nRectangle", middle + gap / 2, RIGHT_COLUMN[1],
                             "AdTestScreen", "DemoScene", "HideRectangleAd")]


def scene():
    return {
        "_": "Written by tools/scenegen/adstest.py: the ad test screen (developers only, not in build.json).",
        "objects": [
            {"name": "AdsService", "components": [{"class": "AdsPluginScript"}]},
            {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 15.5, 0], "rotation": [-12, 0, 0]},
             "components": [{"class": "Camera", "fieldOfView": 55}]},
            {"name": "Sun", "transform": {"rotation": [16, -140, 0]},
             "components": [{"class": "Light", "color": [1.0, 0.82, 0.6, 1], "intensity": 1.05}]},
            {"name": "Sky", "components": [{"class": "Sky", "topColor": [0.20, 0.30, 0.55, 1],
                                            "horizonColor": [0.85, 0.66, 0.55, 1], "sunColor": [1.0, 0.8, 0.5, 1],
                                            "sunSize": 1.2, "cloudCover": 0.35, "fogDensity": 0.0032}]},
            {"name": "City", "components": [{"class": "Skyline", "seed": 23, "areaMin": [-240, 18],
                                             "areaMax": [220, 420], "maxHeight": 20}]},
            {"name": "AdTestScreen", "components": [{"class": "DemoScene"}]},
            ui.obj("Canvas", [{"class": "Canvas", "referenceResolution": ui.REFERENCE,
                               "matchWidthOrHeight": ui.MATCH_HEIGHT}], rectangle_buttons(), layer="UI"),
        ],
    }


def main():
    changed = catalog.write_json(OUT, scene())
    print("adstest: %s" % ("written" if changed else "unchanged"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
