#!/usr/bin/env python3
"""Playback benchmark: the engine front end beside mpv, VLC and ffplay, and the decode floor.

Makes its clips with ffmpeg (720p30, 1080p30, 2160p30 H.264 + AAC and an AAC
clip without picture), then plays each one with every player on a private
Xvfb display (as large as the largest clip, so that every player shows the
picture at its own size) and a private PulseAudio null sink:
  - build/bin/VelorZorvi CLIP;
  - mpv --vo=x11 --ao=pulse (software output, like ours);
  - VLC (cvlc --vout=xcb_x11 --aout=pulse), run as `nobody` (it refuses root);
  - ffplay with SDL's software renderer;
  - ffmpeg -benchmark -i CLIP -f null - (decoding alone, the floor: its own
    figure for the decode loop, and the whole process's CPU as the players
    are measured, start, probing and end included).
Runs are interleaved (each run goes through every clip and player, the order
of the players turning from run to run), so that a change in the machine's
load falls on all of them. Prints, per clip and player, the medians of the
player process's CPU seconds (user + system) over the clip, its ratio to
decoding alone and to mpv, the pictures each run dropped, the X server's CPU
in the same time and the peak memory; with --threads, the front end's CPU by
thread; with --trace, each run's per-picture trace of the front end
(VELOR_PICTURE_TRACE) summed up: how far the first picture was behind the
master clock, how late the pictures were against their due time, the pictures
queued when one was late, and what showing one cost.
The machine's load average is printed before and after.

usage: tools/bench/play_bench.py [--seconds N] [--audio-seconds N] [--runs N]
                                 [--clips 720p30,1080p30,2160p30,audio]
                                 [--players VelorZorvi,mpv,VLC,ffplay] [--threads] [--trace]
VELOR_ZORVI_OTHER=<binary> with the player 'VelorZorvi other' adds another build.
"""
import argparse
import os
import pwd
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import ZORVI, load_average, need_mpv, sh, stop_env

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CLIPS = {"720p30": "1280x720", "1080p30": "1920x1080", "2160p30": "3840x2160"}
MPV_DROPS_LUA = """
local dropped = {vo = 0, dec = 0}
mp.observe_property("frame-drop-count", "number", function(_, v) if v then dropped.vo = v end end)
mp.observe_property("decoder-frame-drop-count", "number", function(_, v) if v then dropped.dec = v end end)
mp.register_event("shutdown", function()
  io.stderr:write(string.format("bench-dropped %d\\n", dropped.vo + dropped.dec))
end)
"""


def start_env(folder, screen):
    """A private display of the given size and a private null sink; the folder
    stays open to `nobody` (VLC) but holds nothing secret."""
    env = dict(os.environ)
    os.chmod(folder, 0o755)
    x = os.path.join(folder, "x")
    os.makedirs(x)
    with open(os.path.join(x, "display"), "w+") as fd_file:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd_file.fileno()), "-screen", "0", screen + "x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=[fd_file.fileno()],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline and not os.path.getsize(fd_file.name):
            time.sleep(0.05)
    with open(os.path.join(x, "xvfb.pid"), "w") as f:
        f.write(str(xvfb.pid))
    with open(os.path.join(x, "display")) as f:
        env["DISPLAY"] = ":" + f.read().split()[0]
    out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-pulse-null.sh"), os.path.join(folder, "pulse")],
                         capture_output=True, text=True, check=True).stdout
    for m in re.finditer(r"export (\w+)=(\S+)", out):
        env[m.group(1)] = m.group(2).strip("'\"")
    os.chmod(os.path.join(folder, "pulse"), 0o755)
    env.pop("DBGV", None)
    env.update({"HOME": folder, "XDG_CONFIG_HOME": folder + "/config", "XDG_DATA_HOME": folder + "/data",
                "VELOR_AUDIO_SINK": "pulse"})
    return env, xvfb.pid


def make_clips(folder, names, seconds, audio_seconds):
    clips = []
    for name in names:
        if name == "audio":
            path = os.path.join(folder, "audio.m4a")
            sh(f"ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=48000 -t {audio_seconds} "
               f"-c:a aac -b:a 128k -metadata title=audio {path}")
            clips.append(("AAC, sound only", path, audio_seconds, False))
            continue
        path = os.path.join(folder, name + ".mp4")
        sh(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size={CLIPS[name]}:rate=30 "
           f"-f lavfi -i sine=frequency=1000:sample_rate=48000 -t {seconds} -c:v libx264 -preset veryfast "
           f"-pix_fmt yuv420p -c:a aac -b:a 128k -metadata title={name} {path}")
        clips.append((name, path, seconds, True))
    for _, path, _, _ in clips:
        os.chmod(path, 0o644)
    return clips


def cpu_of(pid):
    """utime + stime of a process (or a thread's stat file) in seconds; None when it is gone."""
    try:
        with open(pid if isinstance(pid, str) else f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rfind(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu(pid, seen):
    """Keeps the last CPU reading of each of the process's threads: {tid: (name, seconds)}."""
    tasks = f"/proc/{pid}/task"
    try:
        tids = os.listdir(tasks)
    except OSError:
        return
    for tid in tids:
        try:
            with open(f"{tasks}/{tid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        cpu = cpu_of(f"{tasks}/{tid}/stat")
        if cpu is not None:
            seen[tid] = (name, cpu)


def run_measured(cmd, env, out_path, server_pid, threads, user=None):
    """Runs cmd to its end; returns CPU seconds, peak MiB, the X server's CPU
    seconds meanwhile, the wall seconds and {thread name: CPU seconds}."""
    kw = {}
    if user:
        kw = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
    server0 = cpu_of(server_pid)
    start = time.monotonic()
    seen = {}
    with open(out_path, "w") as out:
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kw)
        while True:
            if threads:
                thread_cpu(proc.pid, seen)
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                break
            time.sleep(0.05)
    wall = time.monotonic() - start
    server = cpu_of(server_pid) - server0
    by_name = {}
    for name, cpu in seen.values():
        by_name[name] = by_name.get(name, 0.0) + cpu
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, server, wall, by_name


def last_count(path, pattern):
    n = None
    with open(path, errors="replace") as f:
        for m in re.finditer(pattern, f.read()):
            n = int(m.group(1))
    return n


def players(folder, env):
    """name -> (command for a clip, environment, drop-count pattern in its output, user to run as)."""
    lua = os.path.join(folder, "drops.lua")
    with open(lua, "w") as f:
        f.write(MPV_DROPS_LUA)
    os.chmod(lua, 0o644)
    table = {
        "VelorZorvi": (lambda clip, video: [ZORVI, clip], env, r"fd=\s*(\d+)", None),
        # VELOR_ZORVI_OTHER=<binary>: another build of the front end beside this one.
        "VelorZorvi other": (lambda clip, video: [os.environ["VELOR_ZORVI_OTHER"], clip], env, r"fd=\s*(\d+)", None),
        "mpv": (lambda clip, video: ["mpv", "--no-config", "--vo=x11" if video else "--vid=no", "--ao=pulse",
                                     "--geometry=+0+0", "--really-quiet", "--script=" + lua, clip],
                env, r"bench-dropped (\d+)", None),
        "ffplay": (lambda clip, video: ["ffplay", "-autoexit"] + ([] if video else ["-nodisp"]) + [clip],
                   dict(env, SDL_RENDER_DRIVER="software", SDL_AUDIODRIVER="pulseaudio"), r"fd=\s*(\d+)", None),
    }
    if shutil.which("cvlc"):
        nobody = pwd.getpwnam("nobody")
        home = os.path.join(folder, "vlc-home")
        os.makedirs(home, exist_ok=True)
        os.chown(home, nobody.pw_uid, nobody.pw_gid)
        table["VLC"] = (lambda clip, video: ["cvlc", "--play-and-exit", "--no-video-title-show", "--aout=pulse",
                                             "--vout=xcb_x11" if video else "--no-video", clip],
                        dict(env, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home,
                             XDG_RUNTIME_DIR=home), None, nobody)
    return table


def decode_floor(path):
    """Decoding alone: ffmpeg's own figure (its decode loop, without starting
    the process, opening and probing the file) and the whole process's CPU, as
    the players are measured."""
    proc = subprocess.Popen(["ffmpeg", "-nostdin", "-benchmark", "-i", path, "-f", "null", "-"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    err = proc.stderr.read()
    _, _, usage = os.wait4(proc.pid, 0)
    m = re.search(r"bench: utime=([\d.]+)s stime=([\d.]+)s rtime=([\d.]+)s", err)
    loop = float(m.group(1)) + float(m.group(2)) if m else float("nan")
    return loop, usage.ru_utime + usage.ru_stime


def trace_summary(path):
    rows = []
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                at, pts, event, late, queued, render, put, early, clock = line.split()
                rows.append((event, float(late), int(queued), float(render), float(put), int(early),
                             float(clock) - float(pts)))
    if not rows:
        return "no pictures"

    def spread(values):
        values = sorted(values)
        return f"{values[len(values) // 2]:.1f} / {values[int(len(values) * 0.95)]:.1f} / {values[-1]:.1f}"

    shown = [r for r in rows if r[0] == "shown"]
    late = [r for r in rows if r[1] > 1000.0 / 60]
    return (f"{len(shown)} shown, {len(rows) - len(shown)} dropped late, {rows[-1][5]} dropped by the decoder; "
            f"the first shown {rows[0][6] * 1000:.0f} ms behind the clock; "
            f"late {spread([r[1] for r in rows])}; {len(late)} over 16 ms late, "
            f"{sum(1 for r in late if r[2] == 0)} of them with an empty queue; "
            f"render {spread([r[3] for r in shown] or [0])}; put {spread([r[4] for r in shown] or [0])}")


def fmt(v, pattern):
    return "-" if v is None or v != v else format(v, pattern)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=15, help="length of the video clips")
    ap.add_argument("--audio-seconds", type=int, default=20, help="length of the clip without picture")
    ap.add_argument("--runs", type=int, default=3, help="runs per player and clip; medians are printed")
    ap.add_argument("--clips", default="720p30,1080p30,2160p30,audio")
    ap.add_argument("--players", default="VelorZorvi,mpv,VLC,ffplay",
                    help="of VelorZorvi, 'VelorZorvi other' (VELOR_ZORVI_OTHER), mpv, VLC, ffplay")
    ap.add_argument("--threads", action="store_true", help="the front end's CPU by thread")
    ap.add_argument("--trace", action="store_true", help="the front end's per-picture lateness, run by run")
    args = ap.parse_args()
    if not os.access(ZORVI, os.X_OK):
        sys.exit("build VelorZorvi first (tools/setup/build.sh)")
    need_mpv()
    folder = tempfile.mkdtemp(prefix="velor-bench-")
    clip_names = args.clips.split(",")
    screen = "3840x2160" if "2160p30" in clip_names else "1920x1080"
    env, server_pid = start_env(folder, screen)
    load_before = load_average()
    try:
        clips = make_clips(folder, clip_names, args.seconds, args.audio_seconds)
        table = players(folder, env)
        names = [p for p in args.players.split(",") if p in table]
        if "VelorZorvi other" in names and not os.environ.get("VELOR_ZORVI_OTHER"):
            sys.exit("VELOR_ZORVI_OTHER names the other build's VelorZorvi")
        results = {}  # (clip, player) -> [(cpu, mem, server, wall, drops, threads)]
        floors = {clip[0]: [] for clip in clips}
        traces = []
        for run in range(args.runs):
            order = names[run % len(names):] + names[:run % len(names)]
            for clip_name, path, seconds, video in clips:
                floors[clip_name].append(decode_floor(path))
                for name in order:
                    command, penv, drops_pattern, user = table[name]
                    out = os.path.join(folder, f"{name}.{run}.out")
                    trace = os.path.join(folder, f"trace.{clip_name}.{run}")
                    if args.trace and name == "VelorZorvi" and video:
                        penv = dict(penv, VELOR_PICTURE_TRACE=trace)
                    cpu, mem, server, wall, threads = run_measured(command(path, video), penv, out, server_pid,
                                                                   args.threads and name == "VelorZorvi", user)
                    drops = last_count(out, drops_pattern) if drops_pattern and video else None
                    results.setdefault((clip_name, name), []).append((cpu, mem, server, wall, drops, threads))
                    if os.path.exists(trace):
                        traces.append(f"{clip_name} run {run + 1} (load {load_average()}): " + trace_summary(trace))
                        os.remove(trace)
        print_table(clips, names, results, floors, args, screen, load_before)
        if traces:
            print("\nVelorZorvi per-picture trace: late = taken after its due time (ms, median / 95th / max); "
                  "late with an empty queue = the decoder had nothing ready behind it\n")
            print("\n".join(traces))
    finally:
        stop_env(folder)
        shutil.rmtree(folder, ignore_errors=True)


def print_table(clips, names, results, floors, args, screen, load_before):
    print(f"\n{args.runs} interleaved run(s) per clip and player, medians; CPU = user + system of the player "
          f"process over the whole clip; ÷ decode: to ffmpeg's decode loop alone (its -benchmark figure, without "
          f"starting, opening and probing); ÷ decode process: to the whole ffmpeg process, measured as the players "
          f"are; X server = Xvfb's CPU meanwhile; display {screen}; "
          f"load average {load_before} before, {load_average()} after\n")
    head = ("clip", "player", "CPU s", "÷ decode", "÷ decode process", "÷ mpv", "dropped per run", "X server s",
            "peak MiB", "wall s")
    print(" | ".join(head))
    print(" | ".join("---" for _ in head))
    for clip_name, _, seconds, video in clips:
        floor = statistics.median(f[0] for f in floors[clip_name])
        whole = statistics.median(f[1] for f in floors[clip_name])
        med = {name: [statistics.median(r[k] for r in results[(clip_name, name)]) for k in (0, 1, 2, 3)]
               for name in names}
        mpv_cpu = med["mpv"][0] if "mpv" in med else None
        for name in names:
            cpu, mem, server, wall = med[name]
            drops = [r[4] for r in results[(clip_name, name)]]
            shown = ",".join("-" if d is None else str(d) for d in drops) if video else "-"
            print(" | ".join([clip_name, name, fmt(cpu, ".2f"), fmt(cpu / floor, ".2f"), fmt(cpu / whole, ".2f"),
                              fmt(cpu / mpv_cpu if mpv_cpu else None, ".2f"), shown, fmt(server, ".2f"),
                              fmt(mem, ".0f"), fmt(wall, ".1f")]))
        print(" | ".join([clip_name, "ffmpeg decode only (loop / process)", f"{fmt(floor, '.2f')} / {fmt(whole, '.2f')}",
                          "1.00", "1.00", "-", "-", "-", "-", "-"]))
    if args.threads and "VelorZorvi" in names:
        print("\nVelorZorvi CPU seconds by thread (medians over the runs)\n")
        for clip_name, _, _, _ in clips:
            runs = [r[5] for r in results[(clip_name, "VelorZorvi")]]
            threads = sorted({t for r in runs for t in r})
            parts = [f"{t} {statistics.median(r.get(t, 0.0) for r in runs):.2f}" for t in threads]
            print(f"{clip_name}: " + ", ".join(p for p in parts if not p.endswith(" 0.00")))


if __name__ == "__main__":
    main()
