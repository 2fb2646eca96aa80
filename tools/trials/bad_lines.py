#!/usr/bin/env python3
"""Sends the game's driver a list of malformed and hostile lines and checks that each gets a clear error answer.

    tools/trials/bad_lines.py [--game build/release/skycut] [--list]

One headless game on a fresh data folder gets every line below in turn (bad JSON, wrong types, huge numbers, NUL and
control characters, unknown commands, deep nesting, long lines). Each must be answered by exactly one JSON object with
"ok": false and an "error" text of reasonable length, within a few seconds, and the game must still be running and
answer a good command after it. A few odd lines that are harmless must be answered as the commands they are. Prints a line per failure and a count per kind; exits 1 on any failure.
With --list, prints the lines' kinds and their first characters instead.
"""
import argparse
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading


HARMLESS = "harmless, answered ok"


def hostile_lines():
    """(kind, bytes of one line without its newline)"""
    out = []

    def add(kind, *lines):
        for line in lines:
            out.append((kind, line.encode("utf-8", "surrogatepass") if isinstance(line, str) else line))

    # Not JSON, or JSON that is not a command object.
    add("bad JSON", "{", "}", "[", "]", "nul", "tru", "{'cmd': 'frames'}", "cmd frames", '{"cmd": "frames",}',
        '{"cmd": "frames"', '{"cmd": "frames"} trailing', '{"cmd": "frames"}{"cmd": "frames"}', '"frames"', "42",
        "[]", "null", "true", "{}", '{"n": 3}', '{"cmd" "frames"}', '{"cmd": frames}', '{cmd: "frames"}',
        '{"cmd": "frames", "n": 01}', '{"cmd": "frames", "n": .5}', '{"cmd": "frames", "n": +1}',
        '{"cmd": "frames", "n": 0x10}', '{"cmd": "frames", "n": NaN}', '{"cmd": "frames", "n": Infinity}',
        '{"cmd": "frames", "n": -}', '{"cmd": "time" /* comment */}', '{"cmd": "\\x41"}', '{"cmd": "\\ud800"}',
        b'{"cmd": "\xff\xfe"}', b'\xef\xbb\xbf{"cmd": "frames", "n": 1', b'\xc0\xaf', b'{"cmd": "fr\xe9mes"}')
    # The command's own name of the wrong type.
    add("wrong types", '{"cmd": 5}', '{"cmd": null}', '{"cmd": true}', '{"cmd": ["frames"]}', '{"cmd": {"x": 1}}',
        '{"cmd": 1.5}')
    # Arguments of the wrong type or out of range.
    for n in ['"ten"', "1.5", "-1", "true", "[]", "{}", "null", '"3"', "10000001"]:
        add("wrong types", '{"cmd": "frames", "n": %s}' % n)
    add("wrong types", '{"cmd": "frames"}', '{"cmd": "seconds", "s": "x"}', '{"cmd": "seconds", "s": -1}',
        '{"cmd": "seconds"}', '{"cmd": "seconds", "s": [1]}', '{"cmd": "until"}',
        '{"cmd": "until", "log": 5}', '{"cmd": "until", "log": "x", "limit": "ten"}',
        '{"cmd": "until", "field": "x", "path": "Nope", "limit": -5}',
        '{"cmd": "until", "field": 3, "class": "Camera", "equals": 1}',
        '{"cmd": "until", "class": [], "field": "x", "above": 1}', '{"cmd": "until", "path": "A", "equals": 1}',
        '{"cmd": "get"}', '{"cmd": "get", "path": 5, "field": "x"}', '{"cmd": "get", "path": "Nope", "field": "x"}',
        '{"cmd": "get", "class": "NoSuchClass", "field": "x"}', '{"cmd": "get", "path": "", "field": ""}',
        '{"cmd": "tree", "path": 7}', '{"cmd": "tree", "path": "No/Such/Thing"}', '{"cmd": "tree", "hidden": "yes"}',
        '{"cmd": "text", "path": null}', '{"cmd": "press"}', '{"cmd": "press", "path": []}',
        '{"cmd": "press", "label": 3}', '{"cmd": "press", "path": "Nope/Button"}', '{"cmd": "tap"}',
        '{"cmd": "tap", "x": "a", "y": 1}', '{"cmd": "tap", "x": 1}', '{"cmd": "tap", "x": 1, "y": 1, "state": "sideways"}',
        '{"cmd": "tap", "x": 1, "y": 1, "space": "moon"}', '{"cmd": "tap", "x": 1, "y": 1, "frames": -3}',
        '{"cmd": "call"}', '{"cmd": "call", "class": "AdsPluginScript"}', '{"cmd": "call", "class": 4, "op": "x"}',
        '{"cmd": "call", "class": "AdsPluginScript", "op": 5}',
        '{"cmd": "call", "class": "AdsPluginScript", "op": "NoSuchOp"}',
        '{"cmd": "call", "class": "AdsPluginScript", "op": "HideBanner", "arg": 7}',
        '{"cmd": "prefs-set"}', '{"cmd": "prefs-set", "key": 5, "value": 1}', '{"cmd": "prefs-set", "key": ""}',
        '{"cmd": "prefs-set", "key": "", "value": 1}', '{"cmd": "prefs-set", "key": "A", "value": []}',
        '{"cmd": "prefs-set", "key": "A", "value": null}', '{"cmd": "prefs-set", "key": "A", "value": true}',
        '{"cmd": "prefs-set", "key": "A", "value": 1.5}', '{"cmd": "prefs-set", "key": "A", "value": {"x": 1}}',
        '{"cmd": "scene", "load": 7}', '{"cmd": "scene", "load": ""}', '{"cmd": "scene", "load": "NoSuchScene"}',
        '{"cmd": "scene", "load": "../../etc/passwd"}', '{"cmd": "scene", "load": "/etc/passwd"}',
        '{"cmd": "ads", "kind": 5}', '{"cmd": "axis", "name": 3}', '{"cmd": "screenshot", "file": 5}',
        '{"cmd": "screenshot", "file": "/tmp/x.txt"}')
    # Numbers no argument can hold.
    for n in ["1e309", "-1e309", "1e30", "99999999999999999999999", "-99999999999999999999", "2147483648",
              "18446744073709551616", "-1e300"]:
        add("huge numbers", '{"cmd": "frames", "n": %s}' % n)
    add("huge numbers", '{"cmd": "seconds", "s": 1e300}', '{"cmd": "seconds", "s": -1e300}',
        '{"cmd": "prefs-set", "key": "A", "value": 2147483648}',
        '{"cmd": "prefs-set", "key": "A", "value": -2147483649}',
        '{"cmd": "prefs-set", "key": "A", "value": 1e20}', '{"cmd": "prefs-set", "key": "A", "value": 1e400}',
        '{"cmd": "until", "log": "x", "limit": 1e15}', '{"cmd": "tap", "x": 1e308, "y": -1e308, "frames": 1e12}',
        '{"cmd": "frames", "n": 1e400, "id": 1}', '{"cmd": "frames", "n": "1", "id": 1e400}')
    # NUL and control characters, raw and escaped.
    add("NUL and control characters", b'{"cmd": "frames\x00", "n": 1}', b'{"cmd":\x00"frames"}', b"\x00",
        b'\x00{"cmd": "frames", "n": 1}', b'{"cmd": "frames", "n": 1\x00}', b'{"cmd": "fra\x01mes"}',
        b'{"cmd": "frames", "n": "\x07"}', b'{"cmd": "\x1b[31mframes"}', b'{"cmd": "frames"\x0b}',
        '{"cmd": "frames\\u0000"}', '{"cmd": "\\u0000"}',         '{"cmd": "screenshot", "file": "/tmp/a\\u0000.png"}', '{"cmd": "screenshot", "file": "/tmp/a\\n.png"}',
        '{"cmd": "get", "path": "Canvas\\u0000/X", "field": "shown"}', '{"cmd": "press", "label": "\\u0000"}',
        '{"cmd": "scene", "load": "Main\\u0000Menu"}', '{"cmd": "scene", "load": "MainMenu\\r"}')
    # Commands the driver does not know.
    add("unknown commands", '{"cmd": "fly"}', '{"cmd": ""}', '{"cmd": " frames"}', '{"cmd": "FRAMES", "n": 1}',
        '{"cmd": "frames ", "n": 1}', '{"cmd": "quit2"}', '{"cmd": "%s"}' % ("x" * 300), '{"cmd": "\u00e9t\u00e9"}',
        '{"cmd": "\U0001F600"}', '{"cmd": "prefs_set", "key": "A", "value": 1}', '{"cmd": "__proto__"}',
        '{"cmd": "rm -rf /"}', '{"cmd": "$(reboot)"}')
    # Nesting deeper than anything reads.
    for depth in [300, 5000, 100000]:
        add("deep nesting", "[" * depth + "]" * depth)
    add("deep nesting", '{"a":' * 20000 + "1" + "}" * 20000, "[" * 200000,
        '{"cmd": "frames", "n": ' + "[" * 10000 + "]" * 10000 + "}",
        '{"cmd": "frames", "n": 1, "id": ' + "[" * 250 + "]" * 250 + "}",
        '{"cmd": "prefs-set", "key": "A", "value": ' + '{"x":' * 3000 + "1" + "}" * 3000 + "}",
        '{"cmd": "until", "field": "x", "class": "Camera", "equals": ' + "[" * 5000 + "]" * 5000 + "}")
    # Lines far longer than any command.
    add("long lines", '{"cmd": "frames", "n": "%s"}' % ("9" * 1000000), '{"cmd": "%s"}' % ("a" * 4000000),
        '{"cmd": "get", "path": "%s", "field": "x"}' % ("A/" * 500000),
        '{"cmd": "prefs-set", "key": "%s", "value": 1}' % ("k" * 2000000),
        '{"cmd": "prefs-set", "key": "A", "value": "%s"}' % ("v" * 10000000),
        '{"cmd": "frames", "n": 1, "pad": "%s"' % ("p" * 8000000), "x" * 16000000,
        '{"cmd": "press", "label": "%s"}' % ("\\n" * 1000000),
        '{"cmd": "get", "path": "Canvas", "field": "%s"}' % ("f" * 3000000))
    # Odd but harmless: these are answered as commands. Texts are kept byte for byte (a key with a NUL reads back
    # the same), members a command does not use are ignored, and numbers too small for a double read as 0.
    add(HARMLESS, '{"cmd": "prefs-set", "key": "A\\u0000B", "value": 1}',
        '{"cmd": "prefs-set", "key": "A\\nB", "value": 1}', '{"cmd": "prefs-set", "key": "A", "value": "x\\u0000y"}',
        b'{"cmd": "frames", "n": 1}\r\x00', '{"cmd": "frames", "n": 1e-400}', '{"cmd": "seconds", "s": 1e-300}',
        '{"cmd": "ads", "set": 5}', '{"cmd": "frames", "n": 1, "list": [%s]}' % ",".join(["1"] * 1000000),
        '{"cmd": "frames", "n": 1, "id": "%s"}' % ("i" * 1000000))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/release/skycut")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--show", action="store_true", help="print every line's answer too")
    args = ap.parse_args()
    lines = hostile_lines()
    if args.list:
        for kind, line in lines:
            print("%-28s %5d bytes  %r" % (kind, len(line), line[:60]))
        print(len(lines), "lines")
        return 0
    data_dir = tempfile.mkdtemp(prefix="skycut_bad_lines-")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    proc = subprocess.Popen([args.game, "--headless", "--drive", "--data-dir", data_dir], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, bufsize=0)
    answers = queue.Queue()

    def read():
        for line in proc.stdout:
            answers.put(line)
        answers.put(None)

    threading.Thread(target=read, daemon=True).start()

    def send(line):
        proc.stdin.write(line + b"\n")
        try:
            return answers.get(timeout=args.timeout)
        except queue.Empty:
            return b"(no answer within %g s)" % args.timeout

    failures = 0
    counts = {}
    longest_error = 0
    for kind, line in lines:
        raw = send(line)
        problem = None
        answer = None
        if raw is None:
            problem = "the game stopped"
        else:
            try:
                answer = json.loads(raw)
            except ValueError:
                problem = "the answer is not JSON: %r" % raw[:200]
        if answer is not None:
            error = answer.get("error") if isinstance(answer, dict) else None
            if kind == HARMLESS:
                if not isinstance(answer, dict) or answer.get("ok") is not True:
                    problem = "refused: %r" % raw[:200]
            elif not isinstance(answer, dict) or answer.get("ok") is not False:
                problem = "not refused: %r" % raw[:200]
            elif not isinstance(error, str) or not error.strip():
                problem = "refused without an error text: %r" % raw[:200]
            elif len(error) > 600:
                problem = "an error text of %d characters: %r..." % (len(error), error[:200])
            else:
                longest_error = max(longest_error, len(error))
        ok = problem is None
        if args.show:
            print("%-28s %-50.50r -> %.150s" % (kind, line[:50], raw.decode(errors="replace").strip() if raw else raw))
        counts.setdefault(kind, [0, 0])[0 if ok else 1] += 1
        if not ok:
            failures += 1
            print("FAIL %s %r: %s" % (kind, line[:80], problem))
            if raw is None:
                break
    # The game is still there and still plays.
    alive = send(b'{"cmd": "frames", "n": 5}')
    still = alive is not None and json.loads(alive).get("ok") is True
    proc.stdin.close()
    proc.wait(timeout=30)
    for kind, (good, bad) in counts.items():
        print("%-28s %3d lines, %3d answered %s, %d not" %
              (kind, good + bad, good, "ok" if kind == HARMLESS else "with a clear error", bad))
    print("%d lines, %d failures; longest error %d characters; the game %s afterwards, exit code %d" %
          (len(lines), failures, longest_error, "played on" if still else "did NOT play on", proc.returncode))
    return 0 if failures == 0 and still and proc.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
