#!/usr/bin/env python3
"""Whole-game figures for bench/run_all.sh: frame rate during a fight, time to the first frame, peak memory.

Each figure is taken over several runs and printed as its minimum and median. Python 3 standard library only.

  measure.py fps GAME SCENE RUNS          frames per second offscreen at 1280x720, once a fight is on
  measure.py level-fps GAME LEVEL RUNS    the same in "GamePlay" at that level, the kite steered onto a rival
  measure.py level-fly GAME LEVEL RUNS    the same level without a fight: the kite only flies, for comparison
  measure.py level-worst GAME LEVEL RUNS  milliseconds of the longest single frame of that level in flight
  measure.py frames GAME SCENE RUNS       frames per second offscreen at 1280x720 of the scene as it opens
  measure.py screen GAME SCENE BUTTON[,BUTTON...] RUNS  the same of the screen those buttons lead to (e.g. a
                                          shop's), pressed one after another
  measure.py level-complete GAME RUNS     the same of "GamePlay" level 1's "Level Complete" screen once it is up
  measure.py floor-fps FLOOR [--wait] RUNS  frames per second of bench/gl_floor offscreen at 1280x720
  measure.py first-frame CMD... RUNS      milliseconds from starting CMD until its first frame is drawn; an
                                          argument @fresh becomes a new empty folder for each run (see below)
  measure.py rss CMD... RUNS              peak resident memory of CMD in MiB
"""
import contextlib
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
WORST_FRAMES = 240  # frames timed one at a time for the longest of them


def spread(values):
    return {"min": min(values), "median": statistics.median(values), "runs": len(values)}


AHEAD_METRES = 6  # the steered kite sits this far beyond a rival's body, so its string lies across the rival's
FULL_STICK_METRES = 0.6  # metres off the aim at which the stick is pushed all the way
DEPTH_SLACK_METRES = 1.5  # no let-out or pull-in this near the aim's depth
STEER_FRAMES = 3  # frames between two looks at where the rivals are
STEER_LIMIT = 2000  # frames of steering before a run gives up


@contextlib.contextmanager
def driven(game, scene):
    """The game playing the scene offscreen at 1280x720 on a data folder of its own, told its commands through
    the `ask` this yields. It is told to quit when the block ends, and waited for however the block ends."""
    with tempfile.TemporaryDirectory() as data:
        p, ask = drive(game, scene, data)
        try:
            yield ask
            ask({"cmd": "quit"})
        finally:
            p.stdin.close()
            p.wait(timeout=60)


def timed_fps(ask):
    """Frames per second over FIGHT_FRAMES frames from now."""
    start = time.perf_counter()
    ask({"cmd": "frames", "n": FIGHT_FRAMES})
    return FIGHT_FRAMES / (time.perf_counter() - start)


def drive(game, scene, data):
    p = subprocess.Popen([game, "--offscreen", "--drive", "--size", "1280x720", "--scene", scene,
                          "--data-dir", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def ask(cmd, may_fail=False):
        p.stdin.write(json.dumps(cmd) + "\n")
        p.stdin.flush()
        answer = json.loads(p.stdout.readline())
        if not answer.get("ok") and not may_fail:
            raise RuntimeError(f"{scene}: {cmd['cmd']}: {answer.get('error')}")
        return answer

    return p, ask


def open_level(ask, level, scene="GamePlay"):
    """Loads the level and confirms its briefing as its OK buttons would; the paths of its rivals' bodies."""
    ask({"cmd": "prefs-set", "key": "Level", "value": level})
    ask({"cmd": "scene", "load": scene})
    ask({"cmd": "frames", "n": 2})
    if level == 1:
        ask({"cmd": "call", "class": "LevelManagerScript", "op": "TutorialOkButton"})
    ask({"cmd": "call", "class": "LevelManagerScript", "op": "objectiveOkButton"})
    ask({"cmd": "frames", "n": 2})
    root = "Levels/Level%02d" % level
    tree = ask({"cmd": "tree", "path": root})["tree"]
    return [f"{root}/{r['name']}/Body" for r in tree[0]["children"] if "KiteAiScript" in r["components"]]


def steer_into_fight(ask, rivals):
    """Flies the kite, as a player would, until its string is tangled with a rival's: the aim is the point on the
    line from the player's hands through the nearest rival's body, a little beyond the body, where the kite can
    fly. False when no fight came of it."""
    limits = [ask({"cmd": "get", "class": "KiteController", "field": f})["value"]
              for f in ("minX", "maxX", "minY", "maxY")]
    for _ in range(STEER_LIMIT // STEER_FRAMES):
        if ask({"cmd": "get", "class": "KiteController", "field": "isInPeecha"})["value"]:
            ask({"cmd": "axis", "h": 0, "v": 0})
            ask({"cmd": "key", "key": "Q", "state": "up"})
            ask({"cmd": "key", "key": "E", "state": "down"})
            return True
        if ask({"cmd": "get", "class": "KiteController", "field": "isKiteCut"})["value"]:
            return False
        kite, hands = ask({"cmd": "get", "path": "PlayerKite/Dor", "component": "LineRenderer",
                           "field": "positions"})["value"]
        aim = None
        left = 0
        for body in rivals:
            b = ask({"cmd": "get", "path": body, "field": "position"}, may_fail=True).get("value")
            left += b is not None
            if not b or b[2] < hands[2] + 1:
                continue
            k = (b[2] + AHEAD_METRES - hands[2]) / (b[2] - hands[2])
            at = [hands[i] + (b[i] - hands[i]) * k for i in range(3)]
            if not (limits[0] <= at[0] <= limits[1] and limits[2] <= at[1] <= limits[3]):
                continue
            if aim is None or at[2] < aim[2]:
                aim = at
        if not left:
            return False  # every rival is cut: the level is won
        stick = [0.0, 0.0]
        let_out = pull_in = False
        if aim:
            stick = [max(-1.0, min(1.0, (aim[i] - kite[i]) / FULL_STICK_METRES)) for i in range(2)]
            let_out = kite[2] < aim[2] - DEPTH_SLACK_METRES
            pull_in = kite[2] > aim[2] + DEPTH_SLACK_METRES
        ask({"cmd": "axis", "h": stick[0], "v": stick[1]})
        ask({"cmd": "key", "key": "E", "state": "down" if let_out else "up"})
        ask({"cmd": "key", "key": "Q", "state": "down" if pull_in else "up"})
        ask({"cmd": "frames", "n": STEER_FRAMES})
    return False


def fight_fps(game, scene, level=None, fight=True):
    """One run: the driver holds the loosen key until the fight starts (or, in a level, steers the kite onto a
    rival first), then times FIGHT_FRAMES frames. Without a fight, only stretches of a level with no fight on
    count, the kite left where it starts."""
    with driven(game, scene) as ask:

        def fighting():
            return ask({"cmd": "get", "class": "KiteController", "field": "isInPeecha"})["value"]

        def into_fight():
            if level is None:
                ask({"cmd": "key", "key": "E", "state": "down"})
                ask({"cmd": "until", "class": "KiteController", "field": "isInPeecha", "equals": True,
                     "limit": 3000})
            else:
                # When no rival is left to fly at (or the kite was cut), the level starts again.
                for _ in range(5):
                    if steer_into_fight(ask, rivals):
                        return
                    start_level()
                raise RuntimeError(f"level {level}: the kite was not steered into a fight")

        rivals = []

        def start_level():
            ask({"cmd": "key", "key": "E", "state": "up"})
            rivals[:] = open_level(ask, level, scene)

        if level is not None:
            start_level()
        # Only stretches of frames that begin and end inside a fight (or, without one, outside any) count;
        # when a rival is cut the kite goes on to the next one.
        seconds, counted = 0.0, 0
        if fight:
            into_fight()
        ask({"cmd": "frames", "n": WARM_FRAMES})
        for _ in range(100):
            if counted >= FIGHT_FRAMES:
                break
            if fight and not fighting():
                into_fight()
            began = fight or not fighting()
            start = time.perf_counter()
            ask({"cmd": "frames", "n": STRETCH_FRAMES})
            took = time.perf_counter() - start
            if began and fighting() == fight:
                seconds += took
                counted += STRETCH_FRAMES
    if counted < FIGHT_FRAMES:
        raise RuntimeError(f"{scene}: only {counted} frames {'of' if fight else 'without'} fighting")
    return counted / seconds


def worst_frame_ms(game, level):
    """One run: the longest of WORST_FRAMES frames of the level in flight, timed one at a time. A frame that does
    far more work than the others (a hitch the player sees) shows here and hardly at all in a frame rate."""
    with driven(game, "GamePlay") as ask:
        open_level(ask, level)
        ask({"cmd": "frames", "n": WARM_FRAMES})
        longest = 0.0
        for _ in range(WORST_FRAMES):
            start = time.perf_counter()
            ask({"cmd": "frames", "n": 1})
            longest = max(longest, time.perf_counter() - start)
    return longest * 1000


MENU_LOADING = "Canvas/Loading"  # the menu's loading panel, up while one screen hands over to the next


def plain_fps(game, scene, buttons=()):
    """One run: FIGHT_FRAMES frames of the scene as it opens, or of the screen the buttons at those paths lead to,
    pressed one after another, each once the screen before it is up (its loading panel gone, its opening
    animation run)."""
    with driven(game, scene) as ask:
        ask({"cmd": "frames", "n": WARM_FRAMES})
        for button in buttons:
            ask({"cmd": "press", "path": button})
            # Not every scene has the menu's loading panel, and not every button shows it.
            ask({"cmd": "until", "path": MENU_LOADING, "field": "shown", "equals": False, "limit": 600}, may_fail=True)
            ask({"cmd": "frames", "n": WARM_FRAMES})  # the screen's opening animation
        fps = timed_fps(ask)
    return fps


def level_complete_fps(game):
    """One run: level 1 is won at once (as its last rival's cut would) and FIGHT_FRAMES frames of the result screen
    are timed once it is shown and its opening animation has run."""
    with driven(game, "GamePlay") as ask:
        ask({"cmd": "frames", "n": 2})
        for op in ("TutorialOkButton", "objectiveOkButton", "LevelCompleted"):
            ask({"cmd": "call", "class": "LevelManagerScript", "op": op})
        dialog = ask({"cmd": "get", "class": "LevelManagerScript", "field": "levelCompleteDialogue"})["value"]
        ask({"cmd": "until", "path": dialog, "field": "shown", "equals": True, "limit": 600})
        ask({"cmd": "frames", "n": WARM_FRAMES})
        fps = timed_fps(ask)
    return fps


def floor_fps(floor, *options):
    """One run: the floor's frames per second over a short and a long run, so that start-up drops out. Frames
    that never wait cost so little that thousands of them are lost in the noise of starting the process: that
    run is a hundred times longer."""
    def seconds(frames):
        start = time.perf_counter()
        subprocess.run([floor, "--offscreen", "--frames", str(frames), *options], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start
    short, long = (300, 3000) if "--wait" in options else (30000, 300000)
    return (long - short) / (seconds(long) - seconds(short))


FRESH = "@fresh"  # in a first-frame command: a new empty folder for each run


def first_frame_ms(cmd):
    """Milliseconds from starting cmd until it reports its first frame on standard error (the game and the floor
    report it once the frame is drawn, before teardown). Caches are warm unless the command names @fresh (as its
    --data-dir): each run then gets a new empty folder there, and the GL driver's own shader cache starts empty
    too, as on a first start: no program cache (programs.bin) and nothing compiled before."""
    with tempfile.TemporaryDirectory() as fresh:
        env = None
        if FRESH in cmd:
            env = dict(os.environ, MESA_SHADER_CACHE_DIR=os.path.join(fresh, "driver-shaders"))
            cmd = [fresh if a == FRESH else a for a in cmd]
        start = time.perf_counter()
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, env=env)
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
    elif what == "level-fps":
        values = [fight_fps(args[0], "GamePlay", int(args[1])) for _ in range(runs)]
    elif what == "level-fly":
        values = [fight_fps(args[0], "GamePlay", int(args[1]), fight=False) for _ in range(runs)]
    elif what == "level-worst":
        values = [worst_frame_ms(args[0], int(args[1])) for _ in range(runs)]
    elif what == "frames":
        values = [plain_fps(args[0], args[1]) for _ in range(runs)]
    elif what == "screen":
        values = [plain_fps(args[0], args[1], args[2].split(",")) for _ in range(runs)]
    elif what == "level-complete":
        values = [level_complete_fps(args[0]) for _ in range(runs)]
    elif what == "floor-fps":
        values = [floor_fps(*args) for _ in range(runs)]
    elif what == "first-frame":
        first_frame_ms(args)  # warms the file cache, and the program caches unless each run starts afresh
        values = [first_frame_ms(args) for _ in range(runs)]
    elif what == "rss":
        values = [peak_rss_mib(args) for _ in range(runs)]
    else:
        raise SystemExit(__doc__)
    print(json.dumps(spread(values)))


if __name__ == "__main__":
    main(sys.argv)
