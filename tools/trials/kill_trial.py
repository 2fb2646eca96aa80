#!/usr/bin/env python3
"""Kills the game at random moments while it saves progress, and checks that no acknowledged write is lost.

    tools/trials/kill_trial.py [--runs 200] [--game build/release/skycut] [--seed 1]

Each run starts the game headless on the driver with one data folder that all runs share, writes preferences through
`prefs-set` as fast as the game answers (whole numbers and texts over a few dozen keys), and sends SIGKILL after a
random time. A write counts as acknowledged when its answer says ok and saved. The next run first reads every key back
with `prefs`: each key must hold the value of its last acknowledged write, or of a write sent after it whose answer the
kill cut off. Anything else is a lost write. The store must also never log that it cannot read or write the file.
Prints one line per run and the totals; exits 1 when a write was lost.
"""
import argparse
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading

KEYS = 40  # keys the runs write, "Trial00".."Trial39"; one in four is written as a text


def key_of(seq):
    return "Trial%02d" % (seq % KEYS)


def value_of(seq):
    return ("run-%d" % seq) if seq % 4 == 3 else seq


def complaints(log):
    """The store's log lines that say the save file could not be read or written."""
    return [line for line in log.splitlines() if "Preferences:" in line and
            any(word in line for word in ("cannot", "could not", "damaged", "set aside"))]


def start(game, data_dir):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    return subprocess.Popen([game, "--headless", "--drive", "--data-dir", data_dir], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, bufsize=0)


def ask(proc, command):
    proc.stdin.write((json.dumps(command) + "\n").encode())
    line = proc.stdout.readline()
    return json.loads(line) if line else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--game", default="build/release/skycut")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--longest", type=float, default=1.5, help="latest kill, seconds after start")
    ap.add_argument("--spoil", action="store_true",
                    help="check the checker: empty the data folder after each kill, so every run must count losses")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    data_dir = tempfile.mkdtemp(prefix="skycut_kill_trial-")
    acked = {}     # key -> (seq, value) of its last acknowledged write
    in_flight = {}  # key -> values sent after that write whose answers never came
    seq = 0
    total_acked = total_lost = damaged_runs = 0
    previous = None  # the last run's line, printed once the next start has checked it
    for run in range(args.runs + 1):  # the last start only checks the previous run
        proc = start(args.game, data_dir)
        stderr_lines = []
        threading.Thread(target=lambda: stderr_lines.extend(proc.stderr), daemon=True).start()
        answer = ask(proc, {"cmd": "prefs"})
        if answer is None or not answer.get("ok"):
            print("run %d: the game did not answer prefs: %r" % (run, answer), file=sys.stderr)
            return 2
        stored = answer["prefs"]
        lost = []
        for key, (_, value) in acked.items():
            if stored.get(key) != value and stored.get(key) not in in_flight.get(key, []):
                lost.append((key, value, stored.get(key)))
        total_lost += len(lost)
        if previous:
            print(previous + ", %d lost" % len(lost))
            for key, want, got in lost[:5]:
                print("  lost: %s should be %r, reads %r" % (key, want, got))
        if run == args.runs:
            proc.stdin.close()
            proc.wait()
            if complaints(b"".join(stderr_lines).decode(errors="replace")):
                damaged_runs += 1
            break
        in_flight = {}
        kill_after = rng.uniform(0.02, args.longest)
        timer = threading.Timer(kill_after, lambda p=proc: p.send_signal(signal.SIGKILL))
        timer.start()
        run_acked = 0
        try:
            while True:
                seq += 1
                key, value = key_of(seq), value_of(seq)
                in_flight.setdefault(key, []).append(value)
                answer = ask(proc, {"cmd": "prefs-set", "key": key, "value": value})
                if answer is None:
                    break
                if answer.get("ok") and answer.get("saved"):
                    acked[key] = (seq, value)
                    in_flight[key] = []
                    run_acked += 1
                elif answer.get("ok"):
                    print("run %d: write answered without saved: %r" % (run, answer), file=sys.stderr)
        except (BrokenPipeError, ValueError):
            pass
        timer.cancel()
        proc.wait()
        log = b"".join(stderr_lines).decode(errors="replace")
        if complaints(log):
            damaged_runs += 1
            print("run %d: the store complained: %s" % (run, complaints(log)))
        total_acked += run_acked
        previous = "run %3d: killed after %.2f s, %5d writes acknowledged" % (run, kill_after, run_acked)
        if args.spoil:
            for name in os.listdir(data_dir):
                os.remove(os.path.join(data_dir, name))
    print("%d runs, %d acknowledged writes, %d lost, %d runs where the store complained" %
          (args.runs, total_acked, total_lost, damaged_runs))
    return 1 if total_lost or damaged_runs else 0


if __name__ == "__main__":
    sys.exit(main())
