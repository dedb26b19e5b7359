#!/usr/bin/env python3
"""Playback benchmark: the engine front end against ffplay and the decode floor.

Makes its clips with ffmpeg, then plays each one side by side on a private
Xvfb display and a private PulseAudio null sink:
  - build/bin/VelorZorvi CLIP (sound to the null sink through PulseAudio);
  - ffplay -autoexit CLIP with SDL_RENDER_DRIVER=software (same null sink);
  - ffmpeg -benchmark -i CLIP -f null - (decoding alone).
Prints CPU seconds (user + system) per media second, the ratios the project
aims at, peak memory, time to the first picture and dropped frames.

usage: tools/bench/play_bench.py [--seconds N] [--audio-seconds N] [--runs N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import ZORVI, sh, start_env, stop_env

def make_clips(folder, seconds, audio_seconds):
    clips = []
    for name, size in (("1080p30", "1920x1080"), ("720p30", "1280x720")):
        path = os.path.join(folder, name + ".mp4")
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size={size}:rate=30 "
           f"-f lavfi -i sine=frequency=1000:sample_rate=48000 -t {seconds} -c:v libx264 -preset veryfast "
           f"-pix_fmt yuv420p -c:a aac -b:a 128k -metadata title={name} {path}")
        clips.append((name, path, seconds, True))
    path = os.path.join(folder, "audio.m4a")
    sh(f"ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=48000 -t {audio_seconds} "
       f"-c:a aac -b:a 128k -metadata title=audio {path}")
    clips.append(("audio only", path, audio_seconds, False))
    return clips


def window_visible(env, title):
    r = subprocess.run(["xwininfo", "-name", title], env=env, capture_output=True, text=True)
    return "IsViewable" in r.stdout


def run_measured(cmd, env, title, stdout_path, stderr_path):
    """Runs cmd; returns (cpu seconds, peak RSS MiB, seconds to the first picture or None, wall seconds).
    CPU and memory are the player process's own (wait4), not the window probes'."""
    start = time.monotonic()
    first_picture = None
    with open(stdout_path, "w") as out, open(stderr_path, "w") as err:
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                proc.returncode = status
                break
            if title and first_picture is None and window_visible(env, title):
                first_picture = time.monotonic() - start
            time.sleep(0.01)
    wall = time.monotonic() - start
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, first_picture, wall


def zorvi_drops(stdout_path):
    drops = 0
    with open(stdout_path, errors="replace") as f:
        for line in f:
            m = re.search(r"fd=\s*(\d+)", line)
            if m:
                drops = int(m.group(1))
    return drops


def ffplay_drops(stderr_path):
    drops = 0
    with open(stderr_path, errors="replace") as f:
        for m in re.finditer(r"fd=\s*(\d+)", f.read()):
            drops = int(m.group(1))
    return drops


def decode_floor(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-benchmark", "-i", path, "-f", "null", "-"],
                       capture_output=True, text=True)
    m = re.search(r"bench: utime=([\d.]+)s stime=([\d.]+)s rtime=([\d.]+)s", r.stderr)
    mem = re.search(r"bench: maxrss=(\d+)", r.stderr)
    cpu = float(m.group(1)) + float(m.group(2)) if m else float("nan")
    return cpu, (int(mem.group(1)) / 1024.0 if mem else float("nan"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=30, help="length of the video clips")
    ap.add_argument("--audio-seconds", type=int, default=600, help="length of the audio-only clip")
    ap.add_argument("--runs", type=int, default=1, help="runs per player; medians are printed")
    args = ap.parse_args()
    if not os.access(ZORVI, os.X_OK):
        sys.exit("build VelorZorvi first (tools/setup/build.sh)")
    folder = tempfile.mkdtemp(prefix="velor-bench-")
    env = start_env(folder)
    try:
        clips = make_clips(folder, args.seconds, args.audio_seconds)
        rows = []
        for name, path, seconds, video in clips:
            floor_cpu, floor_mem = decode_floor(path)
            z, f = [], []
            for i in range(args.runs):
                zo, ze = f"{folder}/z{i}.out", f"{folder}/z{i}.err"
                cpu, mem, first, wall = run_measured([ZORVI, path], env, "VLPlayVideoWnd" if video else None,
                                                         zo, ze)
                z.append((cpu, mem, first, wall, zorvi_drops(zo)))
                fo, fe = f"{folder}/f{i}.out", f"{folder}/f{i}.err"
                fenv = dict(env, SDL_RENDER_DRIVER="software", SDL_AUDIODRIVER="pulseaudio")
                cmd = ["ffplay", "-autoexit", "-window_title", "ffplay-bench", path]
                if not video:
                    cmd.insert(1, "-nodisp")
                cpu, mem, first, wall = run_measured(cmd, fenv, "ffplay-bench" if video else None, fo, fe)
                f.append((cpu, mem, first, wall, ffplay_drops(fe)))
            med = lambda rs, k: statistics.median([r[k] for r in rs if r[k] is not None]) if any(
                r[k] is not None for r in rs) else None
            rows.append((name, seconds, floor_cpu, floor_mem, [med(z, k) for k in range(5)],
                         [med(f, k) for k in range(5)]))
        print_table(rows, args)
    finally:
        stop_env(folder)
        shutil.rmtree(folder, ignore_errors=True)


def fmt(v, pattern):
    return "-" if v is None or v != v else format(v, pattern)


def print_table(rows, args):
    print(f"\nclips: {args.seconds} s video (1080p30, 720p30 H.264 + AAC), {args.audio_seconds} s AAC audio only; "
          f"{args.runs} run(s), medians; CPU = user + system of the player process (the X server not counted)\n")
    head = ("clip", "player", "CPU s/media s", "% of a core", "peak MiB", "first picture s", "dropped",
            "CPU vs ffplay", "CPU vs decode")
    print(" | ".join(head))
    print(" | ".join("---" for _ in head))
    for name, seconds, floor_cpu, floor_mem, z, f in rows:
        zc, fc = z[0] / seconds, f[0] / seconds
        floor = floor_cpu / seconds
        print(" | ".join([name, "VelorZorvi", fmt(zc, ".4f"), fmt(100 * zc, ".1f"), fmt(z[1], ".0f"), fmt(z[2], ".2f"),
                          str(z[4]), fmt(zc / fc if fc else None, ".2f"), fmt(zc / floor if floor else None, ".2f")]))
        print(" | ".join([name, "ffplay (software)", fmt(fc, ".4f"), fmt(100 * fc, ".1f"), fmt(f[1], ".0f"),
                          fmt(f[2], ".2f"), str(f[4]), "1.00", fmt(fc / floor if floor else None, ".2f")]))
        print(" | ".join([name, "ffmpeg decode only", fmt(floor, ".4f"), fmt(100 * floor, ".1f"), fmt(floor_mem, ".0f"),
                          "-", "-", "-", "1.00"]))


if __name__ == "__main__":
    main()
