#!/usr/bin/env python3
"""The end of a play: how soon after its last sound a play ends, beside mpv.

On a private display and PulseAudio null sink, whose monitor is recorded with
wall-clock time stamps, taking turns:
  - front end: VelorZorvi and mpv play a short clip (a moving picture and a
    1 kHz tone); from the last sound to the end of the process;
  - player: VelorPlayer with a two-item play list, and mpv given the same two
    files; from the last sound of the first item to the first sound of the
    second; once with the clips, once with their sound alone (the first
    sound of an item with pictures waits for its first picture).
The tone's length shows that the tail is whole.

usage: tools/bench/end_bench.py [--runs N] [--seconds S]
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import time

from bench_common import ROOT, ZORVI, bench_folder, capture, load_average, loud_spans, player, sh

# VELOR_PLAYER names another build's VelorPlayer (as VELOR_ZORVI does VelorZorvi).
PLAYER = os.environ.get("VELOR_PLAYER", os.path.join(ROOT, "build", "bin", "VelorPlayer"))


def make_clip(path, seconds):
    sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i "
       f"sine=frequency=1000:sample_rate=48000 -t {seconds} -c:v libx264 -pix_fmt yuv420p -c:a aac {path}")
    sound = os.path.splitext(path)[0] + ".m4a"
    sh(f"ffmpeg -nostdin -v error -y -i {path} -vn -c:a copy {sound}")
    return sound


def wait_for_tone(cap, start, tone_seconds, timeout):
    """Waits until the monitor has heard tone_seconds of sound since start, then a quiet 300 ms."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        time.sleep(0.3)
        try:
            rows = [(t, v) for t, v in cap.sound() if t >= start]
        except ValueError:  # a line being written
            continue
        loud = [t for t, v in rows if v > -30.0]
        if len(loud) >= tone_seconds * 1000 * 0.95 and rows and rows[-1][0] - loud[-1] > 0.3:
            return True
    return False


def play_list(which, clips, env, folder, cap, tone_seconds):
    """Plays the clips as a list; returns (start, end) wall-clock times."""
    start = time.time()
    if which == "mpv":
        proc = subprocess.Popen(["mpv", "--no-config", "--vo=x11", "--ao=pulse", "--geometry=+0+0", "--really-quiet",
                                 *clips], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        proc.wait(timeout=120)
        return start, time.time()
    list_file = os.path.join(env["XDG_DATA_HOME"], "vudeduvizi", "playlist")
    os.makedirs(os.path.dirname(list_file), exist_ok=True)
    with open(list_file, "w") as f:
        json.dump({"list": [{"name": c, "Error": False} for c in clips]}, f)
    proc = subprocess.Popen([PLAYER, clips[0]], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    wait_for_tone(cap, start, tone_seconds * len(clips), 60)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return start, time.time()


def stats(values):
    if not values:
        return "-"
    return f"{statistics.median(values):.0f} ({min(values):.0f}-{max(values):.0f})"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="plays per player and part")
    ap.add_argument("--seconds", type=float, default=2.0, help="length of each clip")
    args = ap.parse_args()
    if not os.access(PLAYER, os.X_OK):
        raise SystemExit("build VelorPlayer first (tools/setup/build.sh)")
    with bench_folder() as b:
        clips = [os.path.join(b.path, n) for n in ("a.mp4", "b.mp4")]
        sounds = [make_clip(c, args.seconds) for c in clips]
        load_before = load_average()
        cap = capture(b.env, b.path, "end")
        ends, lists = [], []
        for _ in range(args.runs):
            for which in ("VelorZorvi", "mpv"):
                p = player(which, clips[0], b.env, b.path)
                ends.append((which, p.started, p.wait()))
                time.sleep(0.3)
            for items, kind in ((clips, "clips"), (sounds, "sound")):
                for which in ("VelorPlayer", "mpv"):
                    start, end = play_list(which, items, b.env, b.path, cap, args.seconds)
                    lists.append((which, kind, start, end))
                    time.sleep(0.3)
        cap.stop()
        sound = cap.sound()
        load_after = load_average()

    front = {"VelorZorvi": [], "mpv": []}
    tones = {"VelorZorvi": [], "mpv": []}
    for which, start, end in ends:
        span = loud_spans(sound, start, end + 0.5)
        if span:
            front[which].append(1000 * (end - span[1]))
            tones[which].append(span[1] - span[0])
    between = {(w, k): [] for w in ("VelorPlayer", "mpv") for k in ("clips", "sound")}
    for which, kind, start, end in lists:
        span = loud_spans(sound, start, end + 0.5)
        if span and span[2]:
            # The longest silent run inside the two items' sound is the change of item.
            between[(which, kind)].append(max(ms for _, ms in span[2]))

    print(f"\n{args.runs} plays per player and part of a {args.seconds:g} s 640x360 H.264 + AAC clip; "
          f"load {load_before} before, {load_after} after; milliseconds as median (min-max)\n")
    print("part | ours | mpv | ours / mpv | tone s ours / mpv")
    print("--- | --- | --- | --- | ---")
    z, m = front["VelorZorvi"], front["mpv"]
    ratio = f"{statistics.median(z) / statistics.median(m):.2f}" if z and m else "-"
    tone = "/".join(f"{statistics.median(tones[w]):.3f}" if tones[w] else "-" for w in ("VelorZorvi", "mpv"))
    print(f"last sound -> end of process (VelorZorvi) | {stats(z)} | {stats(m)} | {ratio} | {tone}")
    for kind, label in (("clips", "clips"), ("sound", "sound alone")):
        z, m = between[("VelorPlayer", kind)], between[("mpv", kind)]
        ratio = f"{statistics.median(z) / statistics.median(m):.2f}" if z and m else "-"
        print(f"last sound -> next item's first sound (VelorPlayer, {label}) | {stats(z)} | {stats(m)} | {ratio} | -")


if __name__ == "__main__":
    main()
