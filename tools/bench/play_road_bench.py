#!/usr/bin/env python3
"""The failure road over a long list of missing files (an unplugged disk).

The real VelorPlayer starts, on a private Xvfb display, with a "playlist" of
N rows whose files do not exist and a file on its command line that the
engine cannot read: every play fails, and the play mode moves on until every
row has failed. Measured per play mode: the wall time and the CPU time from
the start until the road stops, and the rows marked as failed in the list
saved at exit. The peer is the order mode, where each step takes the next
row: every mode should cost what it costs per row.

--settle: one playable 2-second file among the N missing rows, in list loop
and random play. The road tries each missing row once, then goes from the
file to the file again: printed is the CPU share while the file plays on,
after the first walk, beside the peer: the same file played again and again
alone (single loop), which costs its opening and decoding only.

usage: tools/bench/play_road_bench.py [--rows N] [--modes 0,1,2] [--settle] [--player PATH]
"""
import argparse
import json
import os
import re
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAYER = os.path.join(ROOT, "build", "bin", "VelorPlayer")
TICKS = os.sysconf("SC_CLK_TCK")
MODES = {0: "order", 1: "list loop", 2: "random"}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def run_road(work, env, rows, mode):
    data = os.path.join(work, "data", "vudeduvizi")
    os.makedirs(data, exist_ok=True)
    # The unreadable file is the first row, so every mode walks the list.
    bad = os.path.join(work, "unreadable.mp4")
    with open(bad, "wb") as f:
        f.write(b"\x5a" * 20000)
    names = [bad] + [f"/unplugged-disk/films/{i:05d}.mp4" for i in range(rows)]
    with open(os.path.join(data, "playlist"), "w") as f:
        json.dump({"list": [{"name": name, "Error": False} for name in names]}, f)
    with open(os.path.join(data, "Config"), "w") as f:
        json.dump({"Config": [{"VideoPlayMode": mode}]}, f)

    start = time.monotonic()
    player = subprocess.Popen([PLAYER, bad], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The road has stopped when the player has been at rest for a second.
    last_cpu, rest_since = -1.0, None
    while True:
        time.sleep(0.1)
        cpu = cpu_seconds(player.pid)
        now = time.monotonic()
        if cpu - last_cpu > 0.02:
            last_cpu, rest_since = cpu, now
        elif now - rest_since >= 1.0:
            break
    wall = rest_since - start
    player.terminate()
    player.wait(60)
    with open(os.path.join(data, "playlist")) as f:
        saved = json.load(f)["list"]
    failed = sum(1 for row in saved if row.get("Error"))
    return wall, last_cpu, failed, len(saved)


def run_settle(work, env, rows, mode, seconds=20.0, walk=30.0):
    data = os.path.join(work, "data", "vudeduvizi")
    os.makedirs(data, exist_ok=True)
    clip = os.path.join(work, "clip.mp4")
    if not os.path.exists(clip):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                        "-f", "lavfi", "-i", "sine=frequency=440", "-c:v", "libx264", "-preset", "ultrafast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", "2", clip], check=True)
    names = [clip] + [f"/unplugged-disk/films/{i:05d}.mp4" for i in range(rows)]
    with open(os.path.join(data, "playlist"), "w") as f:
        json.dump({"list": [{"name": name, "Error": False} for name in names]}, f)
    with open(os.path.join(data, "Config"), "w") as f:
        json.dump({"Config": [{"VideoPlayMode": mode}]}, f)
    player = subprocess.Popen([PLAYER, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(walk)  # the first walk over the missing rows
    cpu0, t0 = cpu_seconds(player.pid), time.monotonic()
    time.sleep(seconds)
    share = (cpu_seconds(player.pid) - cpu0) / (time.monotonic() - t0)
    player.terminate()
    player.wait(60)
    return share


def main():
    global PLAYER
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=20000)
    parser.add_argument("--modes", default="0,1,2")
    parser.add_argument("--settle", action="store_true")
    parser.add_argument("--player", default=PLAYER)
    args = parser.parse_args()
    PLAYER = args.player

    with tempfile.TemporaryDirectory(prefix="velor-road.") as work:
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                   VELOR_REGISTRY_DIR=os.path.join(work, "registry"), VELOR_AUDIO_SINK="null",
                   VELOR_STATISTICS_HOST="127.0.0.1:9", VELOR_AREA_HOST="127.0.0.1:9",
                   VELOR_UPGRADE_HOST="127.0.0.1:9")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(work, "x")],
                             capture_output=True, text=True, check=True).stdout
        env["DISPLAY"] = re.search(r"DISPLAY=(\S+)", out).group(1)
        try:
            if args.settle:
                alone = run_settle(work, env, 0, 4, walk=5.0)
                print(f"  one file again and again, alone: CPU {alone * 100:5.1f} % of a core")
                for mode in (1, 2):
                    share = run_settle(work, env, args.rows, mode)
                    print(f"{MODES[mode]:>9}: one file among {args.rows} missing rows: CPU {share * 100:5.1f} % "
                          f"of a core while it plays on ({share / alone:.2f} x alone)")
                return
            results = {}
            for mode in (int(m) for m in args.modes.split(",")):
                wall, cpu, failed, listed = run_road(work, env, args.rows, mode)
                results[mode] = cpu
                print(f"{MODES.get(mode, mode):>9}: {args.rows} missing rows: road stopped after {wall:6.2f} s, "
                      f"CPU {cpu:6.2f} s ({cpu / args.rows * 1e6:5.0f} us per row); {failed} of {listed} rows marked")
            if 0 in results:
                for mode, cpu in results.items():
                    if mode != 0:
                        print(f"{MODES.get(mode, mode)} / order CPU: {cpu / results[0]:.2f}")
        finally:
            subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), work])


if __name__ == "__main__":
    main()
