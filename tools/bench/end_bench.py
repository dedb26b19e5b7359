#!/usr/bin/env python3
"""The end of a play: how soon after its last sound a play ends, beside mpv.

On a private display and PulseAudio null sink, whose monitor is recorded with
wall-clock time stamps, taking turns, a second apart:
  - front end: VelorZorvi and mpv play a short clip (a moving picture and a
    1 kHz tone); from the last sound to the end of the process;
  - player: VelorPlayer with a two-item play list, and mpv given the same two
    files, the first with a 1 kHz tone, the second with a 2 kHz one; from the
    last millisecond of the first tone to the first of the second (0: the
    second follows without a gap), told apart by their pitch; once with the
    clips, once with their sound alone (the first sound of an item with
    pictures waits for its first picture). What the files themselves hold
    between the tones (AAC's padding after the first) is printed beside.
Each play is read from its start up to the next one's start, at most to half
a second after its end. The tone's length shows that the tail is whole.

--validate plays sound whose timing is known instead, through the same
measures: one file with the two tones and a silence of known length between
them (mpv), and a process that ends a known time after its sound (paplay,
then sleep).

usage: tools/bench/end_bench.py [--runs N] [--seconds S] [--validate]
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
TONES = (1000, 2000)  # Hz of the first and the second item: 2 and 4 zero crossings a millisecond
PAUSE = 1.0  # seconds between plays


def make_clip(path, seconds, frequency):
    sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i "
       f"sine=frequency={frequency}:sample_rate=48000 -t {seconds} -c:v libx264 -pix_fmt yuv420p -c:a aac {path}")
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


def play_list(which, clips, env, cap, tone_seconds):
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


def windows(plays):
    """Each play's (start, end) with the end of what is read: the next play's start, at most end + 0.5 s."""
    starts = [p[-2] for p in plays[1:]] + [float("inf")]
    return [(p, min(p[-1] + 0.5, nxt)) for p, nxt in zip(plays, starts)]


def tone_change(sound, crossings, start, until, run=5):
    """Milliseconds between the first tone's last loud millisecond and the second's first, within [start,
    until]: 0 when the second follows at once; None when either is missing. Each tone counts from `run`
    milliseconds in a row of its pitch on (a millisecond where one tone turns into the other, or into
    silence, has a pitch of neither)."""
    zc = dict(crossings)
    rows = [(t, v > -30.0 and t in zc and (1 if zc[t] <= 2.5 else 2 if zc[t] >= 3.5 else 0))
            for t, v in sound if start <= t <= until]
    runs, i = [], 0  # (tone, first time, last time) of each run of one tone
    while i < len(rows):
        j = i
        while j + 1 < len(rows) and rows[j + 1][1] == rows[i][1]:
            j += 1
        if rows[i][1] and j - i + 1 >= run:
            runs.append((rows[i][1], rows[i][0], rows[j][0]))
        i = j + 1
    second = next((r for r in runs if r[0] == 2), None)
    first = [r for r in runs if r[0] == 1 and second and r[2] < second[1]]
    if not first or not second:
        return None
    return 1000 * (second[1] - first[-1][2]) - 1.0  # consecutive milliseconds: no gap


def quiet_ends(path):
    """Milliseconds without loud sound at the start and at the end of the file's own decoded sound (AAC
    keeps a few of its padding's after the tone)."""
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-af",
                          "asetnsamples=48,astats=metadata=1:reset=1,ametadata=mode=print:"
                          "key=lavfi.astats.Overall.Peak_level:file=-", "-f", "null", "-"],
                         capture_output=True, text=True).stdout
    loud = [line.split("=", 1)[1].strip() not in ("-inf", "nan") and float(line.split("=", 1)[1]) > -30.0
            for line in out.splitlines() if line.startswith("lavfi.astats.Overall.Peak_level=")]
    if True not in loud:
        return 0, 0
    return loud.index(True), loud[::-1].index(True)


def stats(values):
    if not values:
        return "-"
    return f"{round(statistics.median(values))} ({round(min(values))} to {round(max(values))})"


def validate(args):
    """The measures against plays whose timing is known."""
    gaps = (0, 40, 250)
    tails = (0.3, 1.0)
    with bench_folder() as b:
        tone = os.path.join(b.path, "tone.wav")
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency={TONES[0]}:sample_rate=48000 -t {args.seconds} "
           f"-c:a pcm_s16le {tone}")
        files = {}
        for gap in gaps:
            files[gap] = os.path.join(b.path, f"gap{gap}.wav")
            sh(f"ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc='0.5*if(lt(t,{args.seconds}),"
               f"sin(2*PI*{TONES[0]}*t),if(lt(t,{args.seconds + gap / 1000}),0,sin(2*PI*{TONES[1]}*t)))'"
               f":s=48000\" -t {2 * args.seconds + gap / 1000} -c:a pcm_s16le {files[gap]}")
        cap = capture(b.env, b.path, "validate", crossings=True)
        plays = []
        for _ in range(args.runs):
            for gap in gaps:
                start = time.time()
                subprocess.run(["mpv", "--no-config", "--no-video", "--ao=pulse", "--really-quiet", files[gap]],
                               env=b.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                plays.append((("gap", gap), start, time.time()))
                time.sleep(PAUSE)
            for tail in tails:
                start = time.time()
                subprocess.run(["sh", "-c", f"paplay {tone} && sleep {tail}"], env=b.env)
                plays.append((("tail", tail), start, time.time()))
                time.sleep(PAUSE)
        cap.stop()
        sound, crossings = cap.sound(), cap.crossings()

    measured = {}
    for (kind, start, end), until in windows(plays):
        if kind[0] == "gap":
            change = tone_change(sound, crossings, start, until)
            if change is not None:
                measured.setdefault(kind, []).append(change)
        else:
            span = loud_spans(sound, start, until)
            if span:
                measured.setdefault(kind, []).append(1000 * (end - span[1]))
    print(f"\n{args.runs} plays of each; milliseconds as median (min to max)\n")
    print("known play | expected | measured")
    print("--- | --- | ---")
    for gap in gaps:
        print(f"two tones {gap} ms apart (mpv) | {gap} | {stats(measured.get(('gap', gap), []))}")
    for tail in tails:
        print(f"paplay, then sleep {tail:g} s: last sound -> end | {1000 * tail:.0f} and a little more | "
              f"{stats(measured.get(('tail', tail), []))}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="plays per player and part")
    ap.add_argument("--seconds", type=float, default=2.0, help="length of each clip")
    ap.add_argument("--validate", action="store_true", help="measure plays whose timing is known")
    args = ap.parse_args()
    if args.validate:
        validate(args)
        return
    if not os.access(PLAYER, os.X_OK):
        raise SystemExit("build VelorPlayer first (tools/setup/build.sh)")
    with bench_folder() as b:
        clips = [os.path.join(b.path, n) for n in ("a.mp4", "b.mp4")]
        sounds = [make_clip(c, args.seconds, f) for c, f in zip(clips, TONES)]
        load_before = load_average()
        cap = capture(b.env, b.path, "end", crossings=True)
        plays = []
        for _ in range(args.runs):
            for which in ("VelorZorvi", "mpv"):
                p = player(which, clips[0], b.env, b.path)
                plays.append((("front", which), p.started, p.wait()))
                time.sleep(PAUSE)
            for items, kind in ((clips, "clips"), (sounds, "sound")):
                for which in ("VelorPlayer", "mpv"):
                    start, end = play_list(which, items, b.env, cap, args.seconds)
                    plays.append((("list", which, kind), start, end))
                    time.sleep(PAUSE)
        cap.stop()
        sound, crossings = cap.sound(), cap.crossings()
        load_after = load_average()

    front = {"VelorZorvi": [], "mpv": []}
    tones = {"VelorZorvi": [], "mpv": []}
    between = {(w, k): [] for w in ("VelorPlayer", "mpv") for k in ("clips", "sound")}
    for (kind, start, end), until in windows(plays):
        if kind[0] == "front":
            span = loud_spans(sound, start, until)
            if span:
                front[kind[1]].append(1000 * (end - span[1]))
                tones[kind[1]].append(span[1] - span[0])
        else:
            change = tone_change(sound, crossings, start, until)
            if change is not None:
                between[kind[1:]].append(change)

    # What the two files themselves hold between the tones.
    own = quiet_ends(sounds[0])[1] + quiet_ends(sounds[1])[0]
    print(f"\n{args.runs} plays per player and part of a {args.seconds:g} s 640x360 H.264 + AAC clip; "
          f"load {load_before} before, {load_after} after; milliseconds as median (min to max); the two "
          f"files hold {own} ms without loud sound between the tones themselves\n")
    print("part | ours | mpv | ours / mpv | tone s ours / mpv")
    print("--- | --- | --- | --- | ---")
    z, m = front["VelorZorvi"], front["mpv"]
    ratio = f"{statistics.median(z) / statistics.median(m):.2f}" if z and m else "-"
    tone = "/".join(f"{statistics.median(tones[w]):.3f}" if tones[w] else "-" for w in ("VelorZorvi", "mpv"))
    print(f"last sound -> end of process (VelorZorvi) | {stats(z)} | {stats(m)} | {ratio} | {tone}")
    for kind, label in (("clips", "clips"), ("sound", "sound alone")):
        z, m = between[("VelorPlayer", kind)], between[("mpv", kind)]
        ratio = f"{statistics.median(z) / statistics.median(m):.2f}" if z and m and statistics.median(m) else "-"
        print(f"first tone's last sound -> second's first sound (VelorPlayer, {label}) | {stats(z)} | {stats(m)} | "
              f"{ratio} | -")


if __name__ == "__main__":
    main()
