#!/usr/bin/env python3
"""A/V sync seen from outside: a clip flashes one white picture each second
with a 40 ms beep at the same instant; VelorZorvi and mpv play it at the
top-left of a private display into a private PulseAudio null sink, and one
ffmpeg captures the middle of the picture (every 4 ms) and the sink's monitor
with wall-clock time stamps. Offset = beep rise - flash rise (+ = sound late),
per flash.

Each play seeks twice (absolute) while it runs. Reported per player: the
median offset and the 95th percentile of the deviation from it, over whole
plays; the offsets in the first second of a play; and before against after
the seeks (the first second after a seek on its own).

With --drift S the clip lasts S seconds and plays without seeks: per player
the offset curve (median of each 5 s), the largest distance from the play's
median after its first second, and the 95th percentile of the deviation.

usage: tools/bench/sync_bench.py [--runs N] [--busy N] [--drift S]
"""
import argparse
import os
import statistics
import time

from bench_common import bench_folder, busy_processes, capture, load_average, percentile, player, sh

PLAYERS = ("VelorZorvi", "mpv")
SEEKS = ((4.3, 1.5), (8.3, 6.5))  # (seconds after start, media time to seek to)


def rises(rows, low, high):
    """Times where the value goes from below `low` to above `high`."""
    out, armed = [], False
    for t, v in rows:
        if v < low:
            armed = True
        elif v > high and armed:
            out.append(t)
            armed = False
    return out


def one_play(which, clip, env, folder, seek_plan=SEEKS):
    # A small area in the middle of the picture, grabbed every 4 ms: a flash
    # is seen within 4 ms of its drawing (at 60 grabs a second the phase
    # between the grabs and the pictures alone moved a play's offsets by up
    # to 16 ms, differently after each seek).
    cap = capture(env, folder, f"sync-{which}", screen=(240, 135, 160, 90), fps=250)
    p = player(which, clip, env, folder)
    seeks = []
    for at, target in seek_plan:
        time.sleep(max(0.0, p.started + at - time.time()))
        seeks.append(p.seek_to(target))
    p.wait()
    cap.stop()
    flashes = rises(cap.screen(), 60, 128)
    beeps = rises(cap.sound(), -45, -20)
    pairs = []
    for f in flashes:
        b = min(beeps, key=lambda b: abs(b - f), default=None)
        if b is not None and abs(b - f) < 0.4:
            pairs.append((f, 1000 * (b - f)))
    first = [o for f, o in pairs if f - pairs[0][0] < 1.0] if pairs else []
    after_seek = [o for f, o in pairs if any(0 <= f - s < 1.0 for s in seeks)]
    settled = [o for f, o in pairs if not any(0 <= f - s < 1.0 for s in seeks) and f - pairs[0][0] >= 1.0]
    before_seek = [o for f, o in pairs if seeks and f < seeks[0] and f - pairs[0][0] >= 1.0]
    after_settled = [o for f, o in pairs if seeks and f > seeks[0] + 1.0]
    return [o for _, o in pairs], first, after_seek, settled, before_seek, after_settled, pairs


def make_clip(path, seconds):
    # Key frames half-way between the flashes (at 0.5 s, 1.5 s, ...), where the
    # seeks land: a player that seeks to the key frame before the target
    # shows no flash at once, whose beep the seek cut (x264's own key frames
    # fell on the flashes, and such a flash read as a few milliseconds off).
    sh("ffmpeg -nostdin -v error -y -f lavfi -i \"color=black:s=640x360:r=30,drawbox=x=0:y=0:w=640:h=360:"
       "color=white:t=fill:enable='lt(mod(t,1),0.034)'\" -f lavfi -i \"aevalsrc='if(lt(mod(t,1),0.04),"
       f"0.5*sin(2*PI*1000*t),0)':s=48000\" -t {seconds} -c:v libx264 -x264-params keyint=9999:min-keyint=9999:"
       "scenecut=0 -force_key_frames \"expr:eq(mod(n,30),15)\" -pix_fmt yuv420p -c:a aac " + path)


def drift(args):
    """Long plays without seeks: does the offset stay where it began?"""
    with bench_folder() as b:
        clip = os.path.join(b.path, "flash.mp4")
        make_clip(clip, args.drift)
        load_before = load_average()
        plays = {w: [] for w in PLAYERS}
        with busy_processes(args.busy):
            for _ in range(args.runs):
                for which in PLAYERS:
                    pairs = one_play(which, clip, b.env, b.path, seek_plan=())[-1]
                    if pairs:
                        plays[which].append([(f - pairs[0][0], o) for f, o in pairs])
        print(f"\n{args.runs} plays per player of a {args.drift} s flash-and-beep clip without seeks; {args.busy} busy "
              f"processes, load average {load_before} before / {load_average()} after; offsets in ms, + = sound late\n")
        windows = range(0, int(args.drift), 5)
        print("player | run | median | largest distance from it after 1 s | p95 deviation | " +
              " | ".join(f"{w}-{w + 5} s" for w in windows))
        print("--- | --- | --- | --- | --- | " + " | ".join("---" for _ in windows))
        for which in PLAYERS:
            for run, pairs in enumerate(plays[which], 1):
                offsets = [o for _, o in pairs]
                med = statistics.median(offsets)
                far = max((abs(o - med) for t, o in pairs if t >= 1.0), default=float("nan"))
                dev = percentile([abs(o - med) for o in offsets], 95)
                curve = []
                for w in windows:
                    part = [o for t, o in pairs if w <= t < w + 5]
                    curve.append(f"{statistics.median(part):+.1f}" if part else "-")
                print(f"{which} | {run} | {med:+.1f} | {far:.1f} | {dev:.1f} | " + " | ".join(curve))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--busy", type=int, default=0, help="busy processes beside the players")
    ap.add_argument("--drift", type=int, default=0, help="seconds of a play without seeks (the drift curve)")
    args = ap.parse_args()
    if args.drift:
        drift(args)
        return
    with bench_folder() as b:
        clip = os.path.join(b.path, "flash.mp4")
        make_clip(clip, 12)
        load_before = load_average()
        results = {w: [[] for _ in range(6)] for w in PLAYERS}
        with busy_processes(args.busy):
            for _ in range(args.runs):
                for which in PLAYERS:
                    for acc, part in zip(results[which], one_play(which, clip, b.env, b.path)[:6]):
                        acc.extend(part)
        print(f"\n{args.runs} plays per player of a 12 s flash-and-beep clip, seeking at "
              f"{', '.join(f'{a} s to {t} s' for a, t in SEEKS)}; {args.busy} busy processes, load average "
              f"{load_before} before / {load_average()} after; offsets in ms, + = sound late\n")
        print("player | flashes | median | p95 deviation | first second | first second after a seek | "
              "settled before the first seek | settled after it")
        print("--- | --- | --- | --- | --- | --- | --- | ---")
        for which in PLAYERS:
            every, first, after_seek, settled, before, after = results[which]
            med = statistics.median(every) if every else float("nan")
            dev = percentile([abs(o - med) for o in every], 95)
            m = lambda v: f"{statistics.median(v):+.1f}" if v else "-"
            print(f"{which} | {len(every)} | {med:+.1f} | {dev:.1f} | {m(first)} | {m(after_seek)} | {m(before)} | "
                  f"{m(after)}")


if __name__ == "__main__":
    main()
