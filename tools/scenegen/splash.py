#!/usr/bin/env python3
"""Writes assets/scenes/Splash.json: the first scene of a run.

The ad service lives here (it survives every later scene), then the splash controller that warms it up and opens
"MainMenu" three seconds later. On screen: the sky over the rooftops, two kites up in it, and the game's name.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402
import ui_style as ui  # noqa: E402

OUT = os.path.join(catalog.ROOT, "assets", "scenes", "Splash.json")


def kite(name, number, position, scale, anchor):
    """A kite of the catalog hanging in the sky on its string, down to a roof."""
    return ui.obj(name, [], [
        {"prefab": catalog.kite_prefab(number), "name": "Body",
         "transform": {"position": position, "rotation": [-14, 0, 0], "scale": [scale] * 3}},
        ui.obj("Dor", [{"class": "LineRenderer", "positions": [position, anchor], "startWidth": 0.02,
                        "endWidth": 0.03,
                        "material": {"color": [0.96, 0.94, 0.9, 0.9], "lit": False, "transparent": True}}]),
    ])


def scene():
    title = ui.title_text("Title", "Skycut", ui.rect(ui.CENTER, (0, 120), (1400, 260)), 220)
    tagline = ui.text("Tagline", "Cut every rival kite from the sky", ui.rect(ui.CENTER, (0, -40), (1400, 90)), 56,
                      ui.SKY_TEXT, True)
    hint = ui.text("Loading", "Loading...", ui.rect(ui.BOTTOM, (0, 70), (800, 70)), ui.SMALL, ui.WHITE)
    return {
        "_": "Written by tools/scenegen/splash.py.",
        "objects": [
            # First, so that the service is started before anything asks it for an ad.
            ui.obj("AdsService", [{"class": "AdsPluginScript", "showInterstitial": True, "showRewardedVideo": True}]),
            ui.obj("SplashController", [{"class": "SplashController"}]),
        ] + ui.sky_and_city(seed=11) + [
            kite("Player Kite", 1, [-11, 25, 22], 1.8, [-2.5, 13.3, 1.2]),
            kite("Rival Kite", 7, [19, 33, 40], 2.6, [45, 14.6, 130]),
            ui.canvas([title, tagline, hint]),
        ],
    }


def main():
    changed = catalog.write_json(OUT, scene())
    print("splash: %s" % ("written" if changed else "unchanged"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
