#!/usr/bin/env python3
"""A sound server that stops answering, beside mpv. On a private display and
PulseAudio null sink, with the flash-and-beep clip of sync_bench.py under a
soft tone that never stops (the screen captured as there; the monitor
recorded by parec, whose time stays right across the server's stop):

  - the server is stopped (SIGSTOP) in the middle of a play and continued
    after --stop seconds (past the players' 3 s deadline): from the continue
    to the first sound on the monitor, the seconds of sound heard after it,
    and the A/V offset of the flashes after it (+ = sound late), beside the
    offset at the same place of a play without a stop (this capture reads
    offsets a few milliseconds lower than sync_bench.py's);
  - the server is stopped before a play and continued --start-stop seconds
    after its start: from the continue to the first sound, and the A/V
    offset after it;
  - the server is stopped before a play, and the player is told to quit
    (standard input, mpv's IPC) while it waits for it: from the quit to the
    end of the process.

usage: tools/bench/sound_server_bench.py [--runs N] [--stop S] [--start-stop S] [--sink SINK]
"""
import argparse
import os
import signal
import statistics
import time

from bench_common import bench_folder, capture, load_average, player, timed_recording
from bench_common import sh
from sync_bench import PLAYERS, rises


def make_clip(path, seconds):
    # A 500 Hz tone at -34 dBFS throughout, a 1 kHz beep at -6 dBFS with each flash.
    sh("ffmpeg -nostdin -v error -y -f lavfi -i \"color=black:s=640x360:r=30,drawbox=x=0:y=0:w=640:h=360:"
       "color=white:t=fill:enable='lt(mod(t,1),0.034)'\" -f lavfi -i \"aevalsrc='0.02*sin(2*PI*500*t)+"
       f"if(lt(mod(t,1),0.04),0.5*sin(2*PI*1000*t),0)':s=48000\" -t {seconds} -c:v libx264 -pix_fmt yuv420p "
       "-c:a aac " + path)


def server_pid(folder):
    with open(os.path.join(folder, "pulse", "run", "pulse", "pid")) as f:
        return int(f.read())


def stopped_in_the_play(which, clip, b, stop_seconds, stop_at=4.0, sink="pulse"):
    """(ms from the continue to the first sound, s of sound after it, [A/V offsets after it]). The server
    is stopped `stop_at` seconds into the play, or before it when that is None; VelorZorvi plays on `sink`."""
    pid = server_pid(b.path)
    cap = capture(b.env, b.path, f"stop-{which}", screen=(240, 135, 160, 90), fps=250, sound=False)
    rec = timed_recording(b.env, b.path, f"stop-{which}")
    env = dict(b.env, VELOR_AUDIO_SINK=sink)
    if stop_at is None:
        os.kill(pid, signal.SIGSTOP)
    try:
        p = player(which, clip, env, b.path)
        if stop_at is not None:
            time.sleep(max(0.0, p.started + stop_at - time.time()))
            os.kill(pid, signal.SIGSTOP)
            time.sleep(stop_seconds)
        else:
            time.sleep(max(0.0, p.started + stop_seconds - time.time()))
    finally:
        os.kill(pid, signal.SIGCONT)
    continued = time.time()
    p.wait()
    rec.stop()
    cap.stop()
    sound = rec.peaks()
    after = [t for t, v in sound if t >= continued and v > -45]
    back = 1000 * (after[0] - continued) if after else float("nan")
    flashes = [f for f in rises(cap.screen(), 60, 128) if f >= continued]
    beeps = rises([(t, v) for t, v in sound if t >= continued], -28, -12)
    offsets = []
    for f in flashes:
        near = min(beeps, key=lambda x: abs(x - f), default=None)
        if near is not None and abs(near - f) < 0.4:
            offsets.append(1000 * (near - f))
    return back, len(after) / 1000.0, offsets


def quit_while_waiting(which, clip, b):
    """Seconds from a quit given while the player waits for a stopped server to its end."""
    pid = server_pid(b.path)
    os.kill(pid, signal.SIGSTOP)
    try:
        p = player(which, clip, b.env, b.path)
        time.sleep(max(0.0, p.started + 0.5 - time.time()))
        asked = time.time()
        if which == "VelorZorvi":
            p.proc.stdin.write(b"quit\n")
            p.proc.stdin.flush()
        else:
            p._mpv(["quit"])
        return p.wait() - asked
    finally:
        os.kill(pid, signal.SIGCONT)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--stop", type=float, default=5.0, help="seconds the server is stopped in the play")
    ap.add_argument("--start-stop", type=float, default=3.5,
                    help="seconds after its start that a play begun on a stopped server continues it")
    ap.add_argument("--sink", default="pulse", help="VelorZorvi's VELOR_AUDIO_SINK ('' for the first that works)")
    args = ap.parse_args()
    with bench_folder() as b:
        clip = os.path.join(b.path, "flash.mp4")
        make_clip(clip, 16)
        load_before = load_average()
        back = {w: [] for w in PLAYERS}
        heard = {w: [] for w in PLAYERS}
        offsets = {w: [] for w in PLAYERS}
        unstopped = {w: [] for w in PLAYERS}
        quits = {w: [] for w in PLAYERS}
        start_back = {w: [] for w in PLAYERS}
        start_offsets = {w: [] for w in PLAYERS}
        for _ in range(args.runs):
            for which in PLAYERS:
                ms, seconds, after = stopped_in_the_play(which, clip, b, args.stop, sink=args.sink)
                back[which].append(ms)
                heard[which].append(seconds)
                offsets[which].extend(after)
                unstopped[which].extend(stopped_in_the_play(which, clip, b, 0.0, sink=args.sink)[2])
                ms, _, after = stopped_in_the_play(which, clip, b, args.start_stop, stop_at=None, sink=args.sink)
                start_back[which].append(ms)
                start_offsets[which].extend(after)
                quits[which].append(quit_while_waiting(which, clip, b))
                time.sleep(1.0)
        load_after = load_average()

    def spread(values, pattern):
        values = [v for v in values if v == v]
        if not values:
            return "-"
        return f"{format(statistics.median(values), pattern)} ({format(min(values), pattern)}-{format(max(values), pattern)})"

    print(f"\n{args.runs} runs per player of a 16 s flash-and-beep clip; the server stopped at 4 s for {args.stop:g} s, "
          f"or before the play until {args.start_stop:g} s into it; VelorZorvi's sink {args.sink or 'the first that works'}; "
          f"load {load_before} before, {load_after} after; median (min-max)\n")
    def offset(o):
        if not o:
            return "-"
        med = statistics.median(o)
        dev = sorted(abs(x - med) for x in o)[int(0.95 * (len(o) - 1))]
        return f"{med:+.1f}, {dev:.1f} ({len(o)} flashes)"

    print("player | continue -> first sound, ms | sound after the continue, s | A/V offset after it, ms "
          "(median, p95 |dev|) | the same without a stop | stopped before the play: continue -> first sound, ms | "
          "A/V offset after it | quit while waiting at the start -> end, s")
    print("--- | --- | --- | --- | --- | --- | --- | ---")
    for which in PLAYERS:
        print(f"{which} | {spread(back[which], '.0f')} | {spread(heard[which], '.2f')} | {offset(offsets[which])} | "
              f"{offset(unstopped[which])} | {spread(start_back[which], '.0f')} | {offset(start_offsets[which])} | "
              f"{spread(quits[which], '.3f')}")


if __name__ == "__main__":
    main()
