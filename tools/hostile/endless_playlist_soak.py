#!/usr/bin/env python3
"""Plays an online location whose play-list reply never ends, many times over.

The play-list service (the loopback fake, build/bin/VelorFakeService) answers
with a chunked JSON body sent for ever. Each run plays "vlseg://XMTIz" with
VelorZorvi on a private Xvfb display, a few runs at a time, while busy
processes load every core. A run must end by itself (the play list's time-out
ends the play); one still running after the deadline gets a thread dump
(gdb -batch, every thread's stack) written to the dump folder, then is killed.

Prints one line per run that went wrong, then
  "N runs: H hangs, C crashes, E other ends; slowest S s"
and exits 1 when a run hung or crashed.

usage: tools/hostile/endless_playlist_soak.py [--build DIR] [--runs N] [--jobs N] [--load N]
                                              [--deadline S] [--dumps DIR] [--drip-ms MS]
  --load: busy processes beside the runs (default: the number of cores)
  --drip-ms: one 64-byte chunk every MS milliseconds (default 0: as fast as it goes)
"""
import argparse
import concurrent.futures
import json
import multiprocessing
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TIMEOUT_END = "FINISHED -45533"  # the play list's time-out ended the play


def busy():
    while True:
        pass


def start_fake(build, work, drip_ms):
    script = os.path.join(work, "script.json")
    endless = {"status": 200, "body": "{\"data\":{\"stream\":[", "filler": "endless", "chunked": 512,
               "headers": [["Content-Type", "application/json"]]}
    if drip_ms:
        endless.update(chunked=64, drip_bytes=64, drip_ms=drip_ms)
    with open(script, "w") as f:
        json.dump({"routes": [{"method": "GET", "path": "/play/get.json", "replies": [endless]}]}, f)
    proc = subprocess.Popen([os.path.join(build, "bin", "VelorFakeService"), "--script", script],
                            stdout=subprocess.PIPE, text=True)
    port = re.match(r"PORT (\d+)", proc.stdout.readline()).group(1)
    return proc, "127.0.0.1:" + port


def thread_dump(pid, path):
    out = subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "set pagination off", "-ex",
                          "thread apply all bt"], capture_output=True, text=True, timeout=120)
    with open(path, "w") as f:
        f.write(out.stdout + out.stderr)


def run_once(zorvi, env, work, index, deadline, dumps):
    home = os.path.join(work, f"run{index}")
    os.makedirs(home, exist_ok=True)
    run_env = dict(env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
    start = time.monotonic()
    # Standard input stays open: its end would be a command to quit.
    proc = subprocess.Popen([zorvi, "vlseg://XMTIz"], env=run_env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        out, _ = proc.communicate(timeout=deadline)
        hung = None
    except subprocess.TimeoutExpired:
        hung = os.path.join(dumps, f"run{index}.txt")
        thread_dump(proc.pid, hung)
        proc.kill()
        out, _ = proc.communicate()
    seconds = time.monotonic() - start
    shutil.rmtree(home, ignore_errors=True)
    last = [l for l in out.decode(errors="replace").splitlines() if l.strip()][-1:] or [""]
    if hung:
        return "hang", seconds, f"thread dump in {hung}"
    if proc.returncode < 0:
        return "crash", seconds, f"signal {-proc.returncode}"
    if last[0] != TIMEOUT_END:
        return "other", seconds, f"ended with {last[0]!r}, exit {proc.returncode}"
    return "ok", seconds, ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--load", type=int, default=os.cpu_count())
    ap.add_argument("--deadline", type=float, default=35.0)
    ap.add_argument("--dumps", default=os.path.join(ROOT, "build", "soak-dumps"))
    ap.add_argument("--drip-ms", type=int, default=0)
    args = ap.parse_args()
    zorvi = os.path.join(args.build, "bin", "VelorZorvi")
    if not os.access(zorvi, os.X_OK):
        sys.exit(f"no {zorvi}: build first")
    os.makedirs(args.dumps, exist_ok=True)

    tmp = tempfile.mkdtemp(prefix="velor-soak.")
    load = [multiprocessing.Process(target=busy, daemon=True) for _ in range(args.load)]
    fake = None
    try:
        for p in load:
            p.start()
        fake, host = start_fake(args.build, tmp, args.drip_ms)
        out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(tmp, "x")],
                             capture_output=True, text=True, check=True).stdout
        env = dict(os.environ, DISPLAY=re.search(r"DISPLAY=(\S+)", out).group(1), VELOR_AUDIO_SINK="null",
                   VELOR_VL_PLAYLIST_HOST=host, VELOR_VL_FLASHPATH_HOST=host,
                   VELOR_ACCELERATOR_SHM=f"/velor-soak-{os.getpid()}")
        counts = {"ok": 0, "hang": 0, "crash": 0, "other": 0}
        slowest = 0.0
        # SIGTERM ends the soak early with the count of the runs that ended.
        signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
        pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
        futures = [pool.submit(run_once, zorvi, env, tmp, i, args.deadline, args.dumps) for i in range(args.runs)]
        done = 0
        try:
            for i, f in enumerate(futures):
                verdict, seconds, detail = f.result()
                done += 1
                counts[verdict] += 1
                slowest = max(slowest, seconds)
                if verdict != "ok":
                    print(f"run {i}: {verdict} after {seconds:.1f} s: {detail}", flush=True)
        except KeyboardInterrupt:
            print("stopped early", flush=True)
        pool.shutdown(wait=done == args.runs, cancel_futures=True)
        print(f"{done} runs: {counts['hang']} hangs, {counts['crash']} crashes, {counts['other']} other ends; "
              f"slowest {slowest:.1f} s")
        return 1 if counts["hang"] or counts["crash"] else 0
    finally:
        for p in load:
            p.terminate()
        if fake:
            fake.terminate()
            fake.wait()
        subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), tmp], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
