#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora (fuzz/corpus/<fuzzer>/) and dictionaries (fuzz/<fuzzer>.dict) from the game's
own files and names. Standard library only; the output is checked in. Run from the repository root."""
import json
import os
import sqlite3
import struct
import tempfile
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FUZZ = os.path.join(ROOT, "fuzz")


def corpus(name, seeds):
    folder = os.path.join(FUZZ, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for file, data in seeds.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())


def dictionary(name, words):
    with open(os.path.join(FUZZ, name + ".dict"), "w") as f:
        f.write("# Names the %s target's inputs use (tools/fuzzseeds/make_seeds.py).\n" % name)
        for w in sorted(set(words)):
            f.write('"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02X" % ord(c) for c in w) + '"\n')


def asset(*parts):
    with open(os.path.join(ROOT, "assets", *parts), "rb") as f:
        return f.read()


def quoted(names):
    return ['"%s"' % n for n in names]


# ---- the driver's lines
COMMANDS = ["ads", "axis", "call", "frames", "get", "key", "log", "prefs", "press", "quit", "scene", "screenshot",
            "seconds", "sounds", "tap", "text", "time", "tree", "until", "vibrations"]
ARGS = ["cmd", "id", "n", "s", "limit", "path", "class", "component", "field", "op", "arg", "label", "x", "y", "space",
        "canvas", "state", "frames", "load", "hidden", "log", "logContains", "since", "equals", "notEquals", "above",
        "below", "key", "action", "axis", "v", "h", "value", "file", "kind", "network", "settings", "preset", "set",
        "get", "delete", "index"]
FIELDS = ["shown", "active", "name", "tag", "layer", "position", "localPosition", "eulerAngles", "localScale",
          "parameters", "flashes", "glow", "label", "marks", "partner", "enabled", "text", "interactable"]
PATHS = ["Sky", "Sky/Cloud", "Sky/Moon", "Canvas", "Canvas/Flash", "Canvas/Away", "Canvas/Flash/Label"]
corpus("driver_fuzz", {
    "walk": "\n".join([
        '{"cmd": "scene"}', '{"cmd": "tree", "path": "Sky"}', '{"cmd": "tree", "hidden": true}',
        '{"cmd": "get", "path": "Sky/Cloud", "field": "position"}',
        '{"cmd": "get", "path": "Sky/Cloud", "component": "FuzzBeacon", "field": "marks"}',
        '{"cmd": "get", "class": "Animator", "field": "parameters"}',
        '{"cmd": "frames", "n": 3, "id": 1}', '{"cmd": "seconds", "s": 0.25}', '{"cmd": "time"}',
        '{"cmd": "press", "path": "Canvas/Flash"}', '{"cmd": "press", "label": "Flash!"}',
        '{"cmd": "text", "path": "Canvas/Flash"}', '{"cmd": "tap", "x": 0.3, "y": 0.5, "frames": 2}',
        '{"cmd": "call", "path": "Sky/Cloud", "component": "FuzzBeacon", "op": "Rename", "arg": "south"}',
        '{"cmd": "until", "class": "FuzzBeacon", "field": "flashes", "above": 0, "limit": 30}',
        '{"cmd": "until", "logContains": "Lamp", "limit": 5}',
        '{"cmd": "key", "key": "Space", "state": "down"}', '{"cmd": "axis", "axis": "Horizontal", "value": 0.5}',
        '{"cmd": "prefs", "set": {"Cash": 100, "Kite": 2}}', '{"cmd": "prefs"}', '{"cmd": "log", "since": 0}',
        '{"cmd": "sounds"}', '{"cmd": "vibrations"}', '{"cmd": "ads"}', '{"cmd": "screenshot", "file": "x.png"}',
        '{"cmd": "scene", "load": "Empty"}', '{"cmd": "scene", "load": "Sky"}', '{"cmd": "quit"}']),
    "bad": "\n".join(['{"cmd": "fly"}', '{"cmd": "frames", "n": "ten"}', '{"cmd": "frames", "n": 1e300}', "not json",
                      '[1, 2]', '{"cmd": "get", "path": "Nowhere", "field": "x"}', '{"cmd": "until", "field": 3}',
                      '{"cmd": "call", "class": "FuzzBeacon", "op": "Leave"}', '{"cmd": "time"}']),
})
dictionary("driver_fuzz", quoted(COMMANDS + ARGS + FIELDS + PATHS + ["FuzzBeacon", "Animator", "Button", "Text",
                                                                      "Flash", "Rename", "Leave", "Empty", "down",
                                                                      "up", "screen", "world", "Cash", "Kite"]) +
           ["true", "false", "null", "{", "}", "[", "]", ":", ",", "\n"])

# ---- the command line, arguments separated by NUL
OPTIONS = ["--headless", "--offscreen", "--scene", "--frames", "--screenshot", "--drive", "--data-dir", "--seed",
           "--dt", "--size", "--fullscreen", "--help"]
corpus("command_line_fuzz", {
    "drive": "\0".join(["--headless", "--drive", "--data-dir", "/tmp/x", "--seed", "9", "--dt", "0.02"]),
    "shot": "\0".join(["--offscreen", "--scene", "MainMenu", "--frames", "120", "--screenshot", "/tmp/x.png",
                       "--size", "640x360"]),
    "bad": "\0".join(["--frames", "-3", "--size", "0x0", "--dt", "nan", "--bogus"]),
})
dictionary("command_line_fuzz", OPTIONS + ["\x00", "x", ".png", "1280x720", "0.333", "18446744073709551615", "-1",
                                           "1e309", "nan", "inf", "MainMenu", "GamePlay"])

# ---- the preference file: saved progress as the game writes it, an empty store and a foreign database
def store(rows, app_id=0x536B7943, version=1, extra=None):
    fd, path = tempfile.mkstemp(suffix=".sqlite")
    os.close(fd)
    os.unlink(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID")
    db.executemany("INSERT INTO prefs VALUES(?, ?)", rows)
    if extra:
        db.execute(extra)
    db.execute("PRAGMA application_id=%d" % app_id)
    db.execute("PRAGMA user_version=%d" % version)
    db.commit()
    db.close()
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


PROGRESS = [("Cash", 2500), ("UnlockedLevel", 7), ("Level", 5), ("Kite", 3), ("Reel", 2), ("Kite1", 1), ("Kite3", 1),
            ("Reel2", 1), ("GameOver", 0), ("Earning", 150), ("TotalEarning", 9000), ("Rated", "yes")]
corpus("prefs_fuzz", {
    "progress.sqlite": store(PROGRESS),
    "empty.sqlite": store([]),
    "other_version.sqlite": store(PROGRESS[:3], version=2),
    "foreign.sqlite": store([("a", 1)], app_id=0x1234),
    "big_value.sqlite": store([("Cash", 2**40), ("Level", 1.5)]),
    "empty_file": b"",
})
dictionary("prefs_fuzz", ["SQLite format 3\x00", "prefs", "key", "value", "Cash", "UnlockedLevel", "Level", "Kite",
                          "Reel", "\x53\x6b\x79\x43", "\x00\x00\x00\x01", "\x10\x00", "\x0d", "\x05", "\x0a", "\x02",
                          "CREATE TABLE", "STRICT", "WITHOUT ROWID", "ANY", "TEXT"])


# ---- WAV files: the game's own clicks and small ones of each layout
def wav(channels, width, rate, frames):
    fd, path = tempfile.mkstemp(suffix=".wav")
    os.close(fd)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes((i * 37) & 0xFF for i in range(frames * channels * width)))
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


corpus("wav_fuzz", {
    "settings_click.wav": asset("sounds", "settings_click.wav"),
    "mono8.wav": wav(1, 1, 8000, 64),
    "stereo16.wav": wav(2, 2, 22050, 64),
    "mono24.wav": wav(1, 3, 44100, 32),
    "quad16.wav": wav(4, 2, 48000, 16),
})
dictionary("wav_fuzz", ["RIFF", "WAVE", "fmt ", "data", "LIST", "fact", "cue ", "smpl", "\x01\x00", "\x03\x00",
                        "\x02\x00", "\xfe\xff", "\x11\x00", "\x06\x00", "\x07\x00", "\x10\x00\x00\x00", "\x44\xac\x00\x00",
                        "\xff\xff\xff\xff"])

# ---- animator controllers
corpus("animator_fuzz", {"kite.json": asset("anim", "kite.json"), "popup_text.json": asset("anim", "popup_text.json"),
                         "targets.json": json.dumps({
                             "parameters": {"idle": True, "dheelKhench": False},
                             "clips": {"sway": {"length": 2, "loop": True, "target": "Body", "keys": [
                                 {"time": 0, "rotation": [0, 0, -5]}, {"time": 1, "rotation": [0, 0, 5]},
                                 {"time": 2, "rotation": [0, 0, -5]}]},
                                 "tail": {"length": 0.5, "loop": False, "target": "#0/#0",
                                          "keys": [{"time": 0.5, "scale": [1, 2, 1]}]}},
                             "layers": [{"name": "Base", "blend": 0.2, "states": [
                                 {"name": "Idle", "clip": "sway", "when": {"idle": True}},
                                 {"name": "Pull", "clip": "tail", "when": {"dheelKhench": True}}]},
                                 {"name": "Extra", "states": [{"name": "Any", "clip": "sway"}]}]})})
dictionary("animator_fuzz", quoted(["parameters", "clips", "layers", "length", "loop", "target", "keys", "time",
                                    "position", "rotation", "scale", "name", "blend", "states", "clip", "when",
                                    "idle", "dheelKhench", "Body", "#0", "#1", "Base"]) +
           ["true", "false", "null", "{", "}", "[", "]", "1e6", "-0", "0.0001"])

# ---- the ads' and store pages' configuration files
AD_KEYS = ["seed", "primary", "secondary", "banner", "rectangle", "interstitial", "rewarded", "native", "fillRate",
           "loadDelay", "neverAnswer", "failureMessages", "closeButtonDelay", "videoLength", "showFailureRate",
           "showFailureMessage", "rewardType", "rewardAmount", "preset", "startDelay", "neverStarts", "clickError",
           "confirmClicks", "appId", "appSignature", "admobApId", "admobBannerAdId", "admobIntertetitalAdId",
           "admobRewardedAdId", "admobNativeAdId", "testAdDeviceId", "gamePage", "publisherPage", "instant", "normal",
           "slow", "fail", "never"]
corpus("ad_config_fuzz", {name: asset("config", name) for name in
                          ["ads_networks.json", "ads_secondary_network.json", "ads_mediation.json", "store_links.json"]})
dictionary("ad_config_fuzz", quoted(AD_KEYS) + ["https://", "true", "false", "null", "{", "}", "[", "]", "0123456789abcdef"])

# ---- the build list
corpus("build_list_fuzz", {"build.json": asset("scenes", "build.json"),
                           "fixture.json": '{"scenes": ["Start", "Broken"]}', "broken_first.json": '{"scenes": ["Broken"]}'})
dictionary("build_list_fuzz", quoted(["scenes", "Start", "Broken", "Splash", "MainMenu", "GamePlay", "../x", "a b"]) +
           ["{", "}", "[", "]", "null", "\\u0000"])


# ---- pictures
def png(width, height, color_type, depth, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = (width * 3 + 3) & ~3
    pixels = bytes((x * 40) & 0xFF for x in range(row * height))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


corpus("picture_fuzz", {
    "rgba.png": png(3, 2, 6, 8, b"".join(b"\x00" + bytes(range(12)) for _ in range(2))),
    "gray.png": png(4, 4, 0, 8, b"".join(b"\x01" + b"\x10\x20\x30\x40" for _ in range(4))),
    "palette.png": png(2, 2, 3, 8, b"\x00\x00\x00\x00\x00\x00"),
    "small.bmp": bmp(3, 3),
    "small.tga": struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0) + bytes(range(12)),
    "small.gif": b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00"
                 b"\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
})
dictionary("picture_fuzz", ["\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "IEND", "PLTE", "tRNS", "CgBI", "BM", "GIF89a", "GIF87a",
                            "\xff\xd8\xff", "\xff\xc0", "\xff\xc4", "\xff\xda", "\xff\xdb", "\xff\xd9", "8BPS", "P6\n",
                            "#?RADIANCE\n", "\x00\x00\x40\x00", "\x00\x00\x10\x01", "\x7f\xff\xff\xff"])

# ---- fonts: fuzz/run.sh adds the game's own font (fonts-dejavu-core); this seed is a minimal TrueType header
dictionary("font_fuzz", ["\x00\x01\x00\x00", "true", "OTTO", "ttcf", "cmap", "glyf", "head", "hhea", "hmtx", "loca",
                         "maxp", "kern", "GPOS", "name", "post", "\x00\x04", "\x00\x0c", "\x03\x00\x01\x00",
                         "\xff\xff", "\x7f\xff"])
corpus("font_fuzz", {"header.ttf": b"\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"})
