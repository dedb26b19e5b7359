#!/usr/bin/env python3
"""Start of VelorPlayer with odd files in its data folder, beside a clean start.

On a private Xvfb display the player is started with "Config" and "playlist"
linked to a FIFO, to a zero device node of the benchmark's own and to a
100 MB file, and, as the peer, with a data folder of its own making. Each run
measures the time from the start to the mapped main window and the CPU time
the player used until then (which a loaded machine disturbs less), ends the player
with SIGTERM (the orderly exit, which saves both files) and checks that the
targets are as they were. Prints the medians, the ratios to the clean start
and the target: within a second, and no slower than the clean start.

usage: tools/bench/odd_files_bench.py [--runs N]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import ROOT, load_average

PLAYER = os.path.join(ROOT, "build", "bin", "VelorPlayer")
TITLE = "VelorTesmo播放器"


def make_targets(kind, folder):
    """The targets of Config and playlist, linked from the data folder; None when they cannot be made here."""
    data = os.path.join(folder, "data", "vudeduvizi")
    os.makedirs(data)
    if kind == "clean":
        return []
    targets = []
    for name in ("Config", "playlist"):
        target = os.path.join(folder, "targets", name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            if kind == "FIFO":
                os.mkfifo(target)
            elif kind == "device node":
                os.mknod(target, 0o666 | 0o020000, os.makedev(1, 5))
            else:
                with open(target, "wb") as f:
                    f.truncate(100 << 20)
        except PermissionError:
            return None
        os.symlink(target, os.path.join(data, name))
        targets.append(target)
    return targets


def state(path):
    st = os.lstat(path)
    return st.st_ino, st.st_mode, st.st_rdev, st.st_size, st.st_mtime_ns


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def window_shown(env):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                          capture_output=True).returncode == 0


def one_start(kind, base_env, work):
    folder = tempfile.mkdtemp(dir=work)
    targets = make_targets(kind, folder)
    if targets is None:
        return None
    for d in ("home", "config", "runtime"):
        os.makedirs(os.path.join(folder, d), mode=0o700)
    env = dict(base_env, HOME=folder + "/home", XDG_DATA_HOME=folder + "/data", XDG_CONFIG_HOME=folder + "/config",
               XDG_RUNTIME_DIR=folder + "/runtime", VELOR_REGISTRY_DIR=folder + "/registry", VELOR_AUDIO_SINK="null",
               VELOR_STATISTICS_HOST="127.0.0.1:9", VELOR_AREA_HOST="127.0.0.1:9", VELOR_UPGRADE_HOST="127.0.0.1:9")
    before = [state(t) for t in targets]
    start = time.monotonic()
    player = subprocess.Popen([PLAYER], env=env, stderr=subprocess.DEVNULL)
    while not window_shown(env):
        if time.monotonic() - start > 60:
            player.kill()
            sys.exit(f"{kind}: no window within 60 s")
        time.sleep(0.005)
    shown = time.monotonic() - start
    cpu = cpu_seconds(player.pid)
    player.send_signal(signal.SIGTERM)
    player.wait(30)
    if [state(t) for t in targets] != before:
        sys.exit(f"{kind}: a target was changed")
    shutil.rmtree(folder, ignore_errors=True)
    return shown, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not shutil.which("xdotool"):
        sys.exit("xdotool is needed (tools/setup/deps.sh installs it)")
    with tempfile.TemporaryDirectory(prefix="velor-odd-files.") as work:
        out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(work, "x")],
                             capture_output=True, text=True, check=True).stdout
        env = dict(os.environ, DISPLAY=out.split("DISPLAY=")[1].split()[0])
        try:
            medians = {}
            for kind in ("clean", "FIFO", "device node", "100 MB file"):
                runs = [one_start(kind, env, work) for _ in range(args.runs)]
                if None in runs:
                    print(f"{kind:12}: cannot be made here")
                    continue
                medians[kind] = [statistics.median(r[i] for r in runs) for i in (0, 1)]
                shown, cpu = medians[kind]
                clean_shown, clean_cpu = medians["clean"]
                print(f"{kind:12}: window after {shown * 1000:6.0f} ms, CPU {cpu * 1000:5.0f} ms (medians of "
                      f"{args.runs}), ratios to clean {shown / clean_shown:.2f} and {cpu / clean_cpu:.2f}, "
                      "targets untouched")
        finally:
            subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), os.path.join(work, "x")], capture_output=True)
    print(f"target: each within 1000 ms and at most 1.10 x the clean start (load average {load_average()})")


if __name__ == "__main__":
    main()
