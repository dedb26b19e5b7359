#!/usr/bin/env python3
"""Sound-only playback cost: CPU seconds of a whole play of an AAC file, beside
VLC (Debian's, when it is installed; else mpv alone) and mpv, with ffmpeg
decoding the same file alone as the floor.

All play into the same private PulseAudio null sink, taking turns; CPU is the
player process's own user + system time (wait4). Per thread of ours: the
threads' CPU read from /proc just before the play ends.

usage: tools/bench/sound_only_bench.py [--runs N] [--seconds S]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import threading
import time

from bench_common import ZORVI, bench_folder, load_average, sh


def run_measured(cmd, env, per_thread=None):
    """CPU seconds (user + system) of the process; fills per_thread {name: seconds} from /proc near its end."""
    proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    tick = os.sysconf("SC_CLK_TCK")
    seen = {}
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            break
        if per_thread is not None:
            try:
                for tid in os.listdir(f"/proc/{proc.pid}/task"):
                    with open(f"/proc/{proc.pid}/task/{tid}/stat") as f:
                        stat = f.read()
                    name = stat[stat.index("(") + 1:stat.rindex(")")]
                    fields = stat[stat.rindex(")") + 2:].split()
                    seen[tid] = (name, (int(fields[11]) + int(fields[12])) / tick)
            except OSError:
                pass
        time.sleep(0.05)
    if per_thread is not None:
        for name, cpu in seen.values():
            per_thread[name] = per_thread.get(name, 0.0) + cpu
    return usage.ru_utime + usage.ru_stime


def decode_floor(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-benchmark", "-i", path, "-f", "null", "-"], capture_output=True,
                       text=True)
    m = re.search(r"bench: utime=([\d.]+)s stime=([\d.]+)s", r.stderr)
    return float(m.group(1)) + float(m.group(2)) if m else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=int, default=20)
    args = ap.parse_args()
    with bench_folder() as b:
        clip = os.path.join(b.path, "sound.m4a")
        # Pink noise under a tone: AAC costs about what music costs to decode.
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i anoisesrc=color=pink:amplitude=0.2:sample_rate=48000 -f lavfi "
           f"-i sine=frequency=1000:sample_rate=48000 -filter_complex amix=inputs=2,aformat=channel_layouts=stereo "
           f"-t {args.seconds} -c:a aac -b:a 128k {clip}")
        players = {
            "VelorZorvi": [ZORVI, "--", clip],
            "mpv": ["mpv", "--no-config", "--no-video", "--ao=pulse", "--really-quiet", clip],
        }
        if shutil.which("cvlc"):
            vlc = ["cvlc", "--play-and-exit", "--no-video", "--no-dbus", "--aout=pulse", "--quiet", clip]
            if os.geteuid() == 0:
                # VLC refuses to run as root: it plays as nobody, with a home of its own.
                home = os.path.join(b.path, "vlc-home")
                os.makedirs(home, mode=0o777, exist_ok=True)
                os.chmod(home, 0o777)
                os.chmod(b.path, 0o755)
                vlc = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=" + home] + vlc
            players["VLC"] = vlc
        else:
            print("VLC is not installed: mpv is the only peer")
        cpu = {name: [] for name in players}
        floor = []
        threads = {}
        load_before = load_average()
        for _ in range(args.runs):
            for name, cmd in players.items():
                cpu[name].append(run_measured(cmd, b.env, threads if name == "VelorZorvi" else None))
            floor.append(decode_floor(clip))
        load_after = load_average()

    print(f"\n{args.seconds} s AAC stereo 48 kHz (pink noise and a tone), {args.runs} run(s) each, interleaved; load {load_before} before, "
          f"{load_after} after; CPU s of the whole play (median, min-max)\n")
    print("player | CPU s | vs decode only | vs ours")
    print("--- | --- | --- | ---")
    ours = statistics.median(cpu["VelorZorvi"])
    base = statistics.median(floor)
    for name, values in list(cpu.items()) + [("ffmpeg decode only", floor)]:
        m = statistics.median(values)
        print(f"{name} | {m:.3f} ({min(values):.3f}-{max(values):.3f}) | {m / base:.2f} | {m / ours:.2f}")
    if threads:
        print("\nour threads, CPU s per play: " +
              ", ".join(f"{n} {s / args.runs:.3f}" for n, s in sorted(threads.items(), key=lambda kv: -kv[1])))


if __name__ == "__main__":
    main()
