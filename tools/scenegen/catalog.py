#!/usr/bin/env python3
"""The kite and reel catalog: assets/config/catalog.json, in shop order.

Run as a script to write the catalog's prefabs:
  assets/resources/Prefab/Kites/Kite01.json ... Kite25.json  (the kite models the shop shows and the level flies)
  assets/resources/Prefab/Reels/Reel1.json ... Reel6.json    (the reel spools the reel shop shows)

Other scene writers import it for the prices and the string materials, so that the kite shop, the reel shop
and "GamePlay" read the same numbers in the same order.
"""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CATALOG = os.path.join(ROOT, "assets", "config", "catalog.json")
PREFABS = os.path.join(ROOT, "assets", "resources")

BAMBOO_SPARS = {"color": "#FFFFFF", "doubleSided": True}  # the spars carry their own bamboo vertex colour
SPOOL_WOOD = "#8A5A32"


def load():
    with open(CATALOG, encoding="utf-8") as f:
        return json.load(f)


def kite_count():
    return len(load()["kites"])


def reel_count():
    return len(load()["reels"])


def kite_prefab(number):
    """Resource path of kite `number` (1-based)."""
    return "Prefab/Kites/Kite%02d" % number


def reel_prefab(number):
    """Resource path of reel `number` (1-based)."""
    return "Prefab/Reels/Reel%d" % number


def kite_prices():
    """Price of each kite in shop order; kite 1 is free."""
    return [k["price"] for k in load()["kites"]]


def reel_prices():
    return [r["price"] for r in load()["reels"]]


def kite_materials(kite):
    return [{"color": kite["sail"], "doubleSided": True}, {"color": kite["accent"], "doubleSided": True},
            BAMBOO_SPARS]


def reel_material(number):
    """The string material of reel `number` (1-based): unlit, its glint as emission."""
    r = load()["reels"][number - 1]
    m = {"color": r["color"], "lit": False}
    if r.get("glint", 0):
        m["emission"] = r["glint"]
    return m


def reel_width(number):
    return load()["reels"][number - 1]["width"]


def kite_prefab_doc(number, kite):
    return {
        "_": "Kite %d of the shop, \"%s\": written by tools/scenegen/catalog.py from assets/config/catalog.json."
             % (number, kite["name"]),
        "name": "Kite%02d" % number,
        "components": [{"class": "MeshRenderer", "mesh": kite["mesh"], "materials": kite_materials(kite)}],
    }


def reel_prefab_doc(number, reel):
    thread = {"color": reel["color"]}
    if reel.get("glint", 0):
        thread["emission"] = reel["glint"]
    wood = {"color": SPOOL_WOOD}
    return {
        "_": "Reel %d of the shop, \"%s\": written by tools/scenegen/catalog.py from assets/config/catalog.json."
             % (number, reel["name"]),
        "name": "Reel%d" % number,
        "children": [
            {"name": "Thread", "transform": {"position": [0, 0.1, 0], "scale": [0.8, 0.8, 0.8]},
             "components": [{"class": "MeshRenderer", "mesh": "Cylinder", "materials": [thread]}]},
            {"name": "BottomRim", "transform": {"scale": [1.1, 0.1, 1.1]},
             "components": [{"class": "MeshRenderer", "mesh": "Cylinder", "materials": [wood]}]},
            {"name": "TopRim", "transform": {"position": [0, 0.9, 0], "scale": [1.1, 0.1, 1.1]},
             "components": [{"class": "MeshRenderer", "mesh": "Cylinder", "materials": [wood]}]},
            {"name": "Handle", "transform": {"position": [0, 1.0, 0], "scale": [0.12, 0.5, 0.12]},
             "components": [{"class": "MeshRenderer", "mesh": "Cylinder", "materials": [wood]}]},
        ],
    }


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = json.dumps(doc, indent=2) + "\n"
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return True
    return False


def main():
    cat = load()
    changed = 0
    for i, kite in enumerate(cat["kites"], start=1):
        changed += write_json(os.path.join(PREFABS, kite_prefab(i) + ".json"), kite_prefab_doc(i, kite))
    for i, reel in enumerate(cat["reels"], start=1):
        changed += write_json(os.path.join(PREFABS, reel_prefab(i) + ".json"), reel_prefab_doc(i, reel))
    print("catalog: %d kites, %d reels, %d files changed" % (len(cat["kites"]), len(cat["reels"]), changed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
