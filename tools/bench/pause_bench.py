#!/usr/bin/env python3
"""Pause latency: how long after a pause command the sound falls silent, and
after the next one comes back, for VelorZorvi and mpv on the same clip and
the same private PulseAudio null sink, seen from its monitor.

Each play pauses and resumes --cycles times once its sound runs; the
latency of a pause is the first silent millisecond after the command, of a
resume the first loud one. Also counts gaps (silent runs of 10 ms or more)
in the sound outside the pauses.

usage: tools/bench/pause_bench.py [--runs N] [--cycles N] [--busy N]
"""
import argparse
import os
import statistics
import time

from bench_common import (bench_folder, busy_processes, capture, load_average, loud_spans, percentile, player, sh)


def one_play(which, clip, env, folder, cycles):
    cap = capture(env, folder, f"pause-{which}")
    p = player(which, clip, env, folder)
    time.sleep(1.5)
    commands = []
    for _ in range(cycles):
        commands.append(("pause", p.toggle_pause()))
        time.sleep(0.6)
        commands.append(("resume", p.toggle_pause()))
        time.sleep(0.6)
    p.proc.kill()
    end = p.wait()
    cap.stop()
    sound = cap.sound()
    pauses, resumes = [], []
    for what, t in commands:
        after = [(s, v) for s, v in sound if s >= t - 0.02]
        if what == "pause":
            silent = next((s for s, v in after if v < -50), None)
            if silent is not None:
                pauses.append(1000 * (silent - t))
        else:
            loud = next((s for s, v in after if v > -30), None)
            if loud is not None:
                resumes.append(1000 * (loud - t))
    # Gaps while playing: inside each span between a resume and the next pause.
    gaps = 0
    edges = [p.started] + [t for _, t in commands] + [end]
    for a, b in zip(edges[1::2], edges[2::2]):
        span = loud_spans(sound, a + 0.1, b - 0.05)
        if span:
            gaps += sum(1 for _, ms in span[2] if ms >= 10)
    return pauses, resumes, gaps


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cycles", type=int, default=4)
    ap.add_argument("--busy", type=int, default=0, help="busy processes beside the players")
    args = ap.parse_args()
    with bench_folder() as b:
        clip = os.path.join(b.path, "tone.mp4")
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i "
           f"sine=frequency=1000:sample_rate=48000 -t 30 -c:v libx264 -pix_fmt yuv420p -c:a aac {clip}")
        results = {w: ([], [], 0) for w in ("VelorZorvi", "mpv")}
        load_before = load_average()
        with busy_processes(args.busy):
            for _ in range(args.runs):
                for which in results:
                    pa, re_, gaps = one_play(which, clip, b.env, b.path, args.cycles)
                    old = results[which]
                    results[which] = (old[0] + pa, old[1] + re_, old[2] + gaps)
        print(f"\n{args.runs} plays x {args.cycles} pauses per player, {args.busy} busy processes, "
              f"load average {load_before} before / {load_average()} after\n")
        print("player | pauses | silent after pause ms: median / p95 / max | sound after resume ms: median / p95 / max"
              " | gaps while playing")
        print("--- | --- | --- | --- | ---")
        for which, (pa, re_, gaps) in results.items():
            fmt = lambda v: "/".join(f"{x:.1f}" for x in (statistics.median(v), percentile(v, 95), max(v))) if v else "-"
            print(f"{which} | {len(pa)} | {fmt(pa)} | {fmt(re_)} | {gaps}")


if __name__ == "__main__":
    main()
