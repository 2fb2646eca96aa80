#!/usr/bin/env python3
"""Whole-game figures for bench/run_all.sh: frame rate during a fight, time to the first frame, peak memory.

Each figure is taken over several runs and printed as its minimum and median. Python 3 standard library only.

  measure.py fps GAME SCENE RUNS          frames per second offscreen at 1280x720, once a fight is on
  measure.py frames GAME SCENE RUNS       frames per second offscreen at 1280x720 of the scene as it opens
  measure.py first-frame CMD... RUNS      milliseconds from starting CMD to the end of its first frame
  measure.py rss CMD... RUNS              peak resident memory of CMD in MiB
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

FIGHT_FRAMES = 300  # timed frames while the player's string is tangled with a rival's
STRETCH_FRAMES = 30  # frames timed at a time
WARM_FRAMES = 30  # frames drawn before the clock starts, so shaders and meshes are ready


def spread(values):
    return {"min": min(values), "median": statistics.median(values), "runs": len(values)}


def fight_fps(game, scene):
    """One run: the driver holds the loosen key until the fight starts, then times FIGHT_FRAMES frames."""
    with tempfile.TemporaryDirectory() as data:
        p = subprocess.Popen([game, "--offscreen", "--drive", "--size", "1280x720", "--scene", scene,
                              "--data-dir", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, bufsize=1)

        def ask(cmd):
            p.stdin.write(json.dumps(cmd) + "\n")
            p.stdin.flush()
            answer = json.loads(p.stdout.readline())
            if not answer.get("ok"):
                raise RuntimeError(f"{scene}: {cmd['cmd']}: {answer.get('error')}")
            return answer

        def fighting():
            return ask({"cmd": "get", "class": "KiteController", "field": "isInPeecha"})["value"]

        # Only stretches of frames that begin and end inside a fight count; when a rival is cut the loosen
        # key stays held until the string crosses the next one.
        seconds, counted = 0.0, 0
        try:
            ask({"cmd": "key", "key": "E", "state": "down"})
            ask({"cmd": "until", "class": "KiteController", "field": "isInPeecha", "equals": True, "limit": 3000})
            ask({"cmd": "frames", "n": WARM_FRAMES})
            for _ in range(100):
                if counted >= FIGHT_FRAMES:
                    break
                if not fighting():
                    ask({"cmd": "until", "class": "KiteController", "field": "isInPeecha", "equals": True,
                         "limit": 3000})
                start = time.perf_counter()
                ask({"cmd": "frames", "n": STRETCH_FRAMES})
                took = time.perf_counter() - start
                if fighting():
                    seconds += took
                    counted += STRETCH_FRAMES
            ask({"cmd": "quit"})
        finally:
            p.stdin.close()
            p.wait(timeout=60)
        if counted < FIGHT_FRAMES:
            raise RuntimeError(f"{scene}: only {counted} frames of fighting")
        return counted / seconds


def plain_fps(game, scene):
    """One run: FIGHT_FRAMES frames of the scene as it opens, nothing pressed."""
    with tempfile.TemporaryDirectory() as data:
        p = subprocess.Popen([game, "--offscreen", "--drive", "--size", "1280x720", "--scene", scene,
                              "--data-dir", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, bufsize=1)

        def ask(cmd):
            p.stdin.write(json.dumps(cmd) + "\n")
            p.stdin.flush()
            return json.loads(p.stdout.readline())

        try:
            ask({"cmd": "frames", "n": WARM_FRAMES})
            start = time.perf_counter()
            ask({"cmd": "frames", "n": FIGHT_FRAMES})
            seconds = time.perf_counter() - start
            ask({"cmd": "quit"})
        finally:
            p.stdin.close()
            p.wait(timeout=60)
        return FIGHT_FRAMES / seconds


def first_frame_ms(cmd):
    """Milliseconds from starting cmd until it reports its first frame on standard error (before teardown)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seen = None
    for line in p.stderr:
        if seen is None and (line.startswith("Ran 1 frames") or line.startswith("first frame")):
            seen = (time.perf_counter() - start) * 1000
    p.wait()
    if seen is None:
        raise RuntimeError(f"{' '.join(cmd)}: never reported its first frame (exit {p.returncode})")
    return seen


def peak_rss_mib(cmd):
    """Peak resident memory of one run of cmd (its own process, children excluded)."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {os.waitstatus_to_exitcode(status)}")
    return usage.ru_maxrss / 1024


def main(argv):
    what, args, runs = argv[1], argv[2:-1], int(argv[-1])
    if what == "fps":
        values = [fight_fps(args[0], args[1]) for _ in range(runs)]
    elif what == "frames":
        values = [plain_fps(args[0], args[1]) for _ in range(runs)]
    elif what == "first-frame":
        first_frame_ms(args)  # warm the file cache
        values = [first_frame_ms(args) for _ in range(runs)]
    elif what == "rss":
        values = [peak_rss_mib(args) for _ in range(runs)]
    else:
        raise SystemExit(__doc__)
    print(json.dumps(spread(values)))


if __name__ == "__main__":
    main(sys.argv)
