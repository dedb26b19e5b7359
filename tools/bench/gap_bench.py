#!/usr/bin/env python3
"""Sound gaps and the first sound: VelorZorvi and mpv play the same clip (a
moving picture and a steady 1 kHz tone) into the same private PulseAudio null
sink, taking turns, quiet and beside busy processes; its monitor is recorded
with wall-clock time stamps.

A gap is a silent run of 10 ms or more inside the tone; the gap rate is the
share of plays with at least one. The first sound is the time from starting
the player to the first loud millisecond.

usage: tools/bench/gap_bench.py [--runs N] [--seconds S] [--busy N ...]
"""
import argparse
import os
import statistics

from bench_common import (bench_folder, busy_processes, capture, load_average, loud_spans, percentile, player, sh)

PLAYERS = ("VelorZorvi", "mpv")


def cell(clip, env, folder, runs, busy):
    results = {w: [] for w in PLAYERS}
    load_before = load_average()
    with busy_processes(busy):
        cap = capture(env, folder, f"gaps-{busy}")
        plays = []
        for _ in range(runs):
            for which in PLAYERS:
                p = player(which, clip, env, folder)
                plays.append((which, p.started, p.wait()))
        cap.stop()
    sound = cap.sound()
    for which, start, end in plays:
        span = loud_spans(sound, start, end)
        if not span:
            results[which].append(None)
            continue
        first, last, gaps = span
        worst = max((ms for _, ms in gaps if ms >= 10), default=0)
        results[which].append((1000 * (first - start), worst, last - first))
    return results, load_before, load_average()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=20, help="plays per player and cell")
    ap.add_argument("--seconds", type=int, default=6)
    ap.add_argument("--busy", type=int, nargs="*", default=[0, 8], help="busy processes of each cell")
    args = ap.parse_args()
    with bench_folder() as b:
        clip = os.path.join(b.path, "av.mp4")
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i "
           f"sine=frequency=1000:sample_rate=48000 -t {args.seconds} -c:v libx264 -pix_fmt yuv420p -c:a aac {clip}")
        print(f"\n{args.runs} plays per player and cell of a {args.seconds} s 640x360 H.264 + AAC clip; "
              "gap = silent run of 10 ms or more inside the tone\n")
        print("busy | load before/after | player | plays heard | gap rate | worst gap ms | first sound ms: "
              "median / p95 / max | tone s: median")
        print("--- | --- | --- | --- | --- | --- | --- | ---")
        for busy in args.busy:
            results, before, after = cell(clip, b.env, b.path, args.runs, busy)
            for which in PLAYERS:
                heard = [r for r in results[which] if r]
                firsts = [r[0] for r in heard]
                gapped = sum(1 for r in heard if r[1] > 0)
                rate = f"{100.0 * gapped / len(heard):.0f} %" if heard else "-"
                worst = max((r[1] for r in heard), default=0)
                first = "/".join(f"{v:.0f}" for v in (statistics.median(firsts), percentile(firsts, 95),
                                                     max(firsts))) if firsts else "-"
                length = f"{statistics.median(r[2] for r in heard):.2f}" if heard else "-"
                print(f"{busy} | {before}/{after} | {which} | {len(heard)}/{len(results[which])} | {rate} | "
                      f"{worst} | {first} | {length}")


if __name__ == "__main__":
    main()
