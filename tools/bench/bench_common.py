"""What the benchmarks share: a private display and sound server, clips made
with ffmpeg, the players driven side by side (VelorZorvi, mpv), a capture of
what the null sink played (and of the screen) with wall-clock time stamps, and
busy processes for the loaded rounds."""
import array
import bisect
import json
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# VELOR_ZORVI names another build's VelorZorvi, to compare two versions.
ZORVI = os.environ.get("VELOR_ZORVI", os.path.join(ROOT, "build", "bin", "VelorZorvi"))
RATE = 48000  # the null sink's rate; one peak value per millisecond


def sh(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, **kw)


def start_env(folder):
    env = dict(os.environ)
    out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(folder, "x")],
                         capture_output=True, text=True, check=True).stdout
    out += subprocess.run([os.path.join(ROOT, "tools/testenv/start-pulse-null.sh"), os.path.join(folder, "pulse")],
                          capture_output=True, text=True, check=True).stdout
    for m in re.finditer(r"export (\w+)=(\S+)", out):
        env[m.group(1)] = m.group(2).strip("'\"")
    env.pop("DBGV", None)
    # Its own runtime folder too: a player started elsewhere on the machine
    # must not take this one's files as a later start's.
    os.makedirs(folder + "/runtime", mode=0o700, exist_ok=True)
    env.update({"HOME": folder, "XDG_CONFIG_HOME": folder + "/config", "XDG_DATA_HOME": folder + "/data",
                "XDG_RUNTIME_DIR": folder + "/runtime", "VELOR_REGISTRY_DIR": folder + "/registry",
                "VELOR_AUDIO_SINK": "pulse"})
    return env


def stop_env(folder):
    subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), folder], capture_output=True)


class bench_folder:
    """A temporary folder with the private display and sound server, removed on exit."""

    def __enter__(self):
        if not os.access(ZORVI, os.X_OK):
            sys.exit("build VelorZorvi first (tools/setup/build.sh)")
        need_mpv()
        self.path = tempfile.mkdtemp(prefix="velor-bench-")
        self.env = start_env(self.path)
        return self

    def __exit__(self, *exc):
        stop_env(self.path)
        shutil.rmtree(self.path, ignore_errors=True)


def need_mpv():
    """mpv is the peer of the sound and sync benchmarks (never a dependency of the build or the tests)."""
    if shutil.which("mpv"):
        return
    print("installing Debian's mpv for the comparison ...", file=sys.stderr)
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(prefix + ["apt-get", "install", "-y", "-q", "mpv"], check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


class busy_processes:
    """N processes that spin on a core each while the block runs."""

    def __init__(self, count):
        self.count = count
        self.procs = []

    def __enter__(self):
        for _ in range(self.count):
            self.procs.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()


class capture:
    """ffmpeg records the null sink's monitor (and, with `screen`, an area of the
    display) with wall-clock time stamps: the peak of each millisecond of sound,
    the mean luma of each captured picture."""

    def __init__(self, env, folder, name, screen=None, fps=60, crossings=False, sound=True):
        self.sound_file = os.path.join(folder, name + ".sound.txt")
        self.screen_file = os.path.join(folder, name + ".screen.txt")
        self.crossings_file = os.path.join(folder, name + ".crossings.txt")
        cmd = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
        if screen:
            x, y, w, h = screen
            cmd += ["-f", "x11grab", "-framerate", str(fps), "-video_size", f"{w}x{h}", "-i",
                    f"{env['DISPLAY']}+{x},{y}"]
        if sound:
            cmd += ["-f", "pulse", "-fragment_size", "384", "-i", "nullsink.monitor"]
        cmd += ["-copyts"]
        if screen:
            cmd += ["-map", "0:v", "-vf", "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file="
                    + self.screen_file, "-f", "null", "-"]
        if sound:
            sound_input = "1:a" if screen else "0:a"
            sound_filter = ("asetnsamples=48,astats=metadata=1:reset=1,ametadata=mode=print:"
                            "key=lavfi.astats.Overall.Peak_level:file=" + self.sound_file)
            if crossings:
                sound_filter += (",ametadata=mode=print:key=lavfi.astats.1.Zero_crossings:file=" +
                                 self.crossings_file)
            cmd += ["-map", sound_input, "-af", sound_filter, "-f", "null", "-"]
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL)
        # Time stamps are only right once both streams flow steadily.
        deadline = time.time() + 10
        while time.time() < deadline and not self._steady(screen is not None, sound):
            time.sleep(0.1)
        time.sleep(0.5)

    def _steady(self, with_screen, with_sound):
        def grows(path):
            return os.path.exists(path) and os.path.getsize(path) > 4096
        return (not with_sound or grows(self.sound_file)) and (not with_screen or grows(self.screen_file))

    def stop(self):
        time.sleep(0.3)
        self.proc.terminate()
        self.proc.wait()

    @staticmethod
    def _read(path, key, time_base):
        rows, t = [], None
        with open(path) as f:
            for line in f:
                m = re.match(r"frame:\d+\s+pts:(-?\d+)", line)
                if m:
                    t = int(m.group(1)) * time_base
                    continue
                if line.startswith(key + "=") and t is not None:
                    v = line.strip().split("=", 1)[1]
                    rows.append((t, -200.0 if v in ("-inf", "nan") else float(v)))
        return rows

    def sound(self):
        """[(wall-clock seconds, peak dBFS)] per millisecond."""
        return self._read(self.sound_file, "lavfi.astats.Overall.Peak_level", 1.0 / RATE)

    def crossings(self):
        """[(wall-clock seconds, zero crossings of the first channel)] per millisecond (with crossings=True)."""
        return self._read(self.crossings_file, "lavfi.astats.1.Zero_crossings", 1.0 / RATE)

    def screen(self):
        """[(wall-clock seconds, mean luma)] per captured picture."""
        return self._read(self.screen_file, "lavfi.signalstats.YAVG", 1.0 / 1000000)


class timed_recording:
    """parec records the null sink's monitor (16-bit stereo at RATE, handed over
    every 10 ms) while a thread notes how its file grows, which tells when each
    frame was played: unlike ffmpeg's time stamps this stays right across a
    sound server that stops and goes on (the server then plays what it missed
    at once, and that counts as played while it stood)."""

    BYTES_PER_SECOND = RATE * 4

    def __init__(self, env, folder, name):
        self.path = os.path.join(folder, name + ".raw")
        self.proc = subprocess.Popen(["parec", "-d", "nullsink.monitor", f"--rate={RATE}", "--channels=2",
                                      "--format=s16le", "--latency-msec=10", self.path], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        self.growth = []
        self.watching = True
        self.watcher = threading.Thread(target=self._watch)
        self.watcher.start()
        # Steady once a second of sound came in about a second.
        deadline = time.time() + 10
        while time.time() < deadline:
            time.sleep(0.1)
            now, size = time.time(), self._size()
            past = [g for g in list(self.growth) if now - g[0] >= 1.0]
            if past and size - past[-1][1] >= 0.9 * self.BYTES_PER_SECOND * (now - past[-1][0]):
                break

    def _size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def _watch(self):
        while self.watching:
            size = self._size()
            if not self.growth or size != self.growth[-1][1]:
                self.growth.append((time.time(), size))
            time.sleep(0.002)

    def stop(self):
        time.sleep(0.3)
        self.proc.terminate()
        self.proc.wait()
        self.watching = False
        self.watcher.join()

    def peaks(self):
        """[(wall-clock seconds it was played, peak dBFS of the first channel)] per millisecond."""
        with open(self.path, "rb") as f:
            data = f.read()
        samples = array.array("h", data[:len(data) - len(data) % 4])
        # A frame at byte `offset` was played by each look, less the time of
        # what the file held past it then: the earliest of these.
        sizes = [s for _, s in self.growth]
        earliest = [t - s / self.BYTES_PER_SECOND for t, s in self.growth]
        for i in range(len(earliest) - 2, -1, -1):
            earliest[i] = min(earliest[i], earliest[i + 1])
        rows = []
        step = RATE // 1000
        for first in range(0, len(samples) // 2 - step + 1, step):
            offset = first * 4
            k = bisect.bisect_left(sizes, offset)
            if k == len(sizes):
                break
            peak = max(abs(samples[2 * i]) for i in range(first, first + step))
            rows.append((offset / self.BYTES_PER_SECOND + earliest[k],
                         20 * math.log10(peak / 32768) if peak else -200.0))
        return rows


class player:
    """One play of a clip by VelorZorvi or mpv, with pause and seek on demand."""

    def __init__(self, which, clip, env, folder):
        self.which = which
        self.started = time.time()
        if which == "VelorZorvi":
            self.proc = subprocess.Popen([ZORVI, "--", clip], env=env, stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, stderr=open(folder + "/zorvi.err", "w") if env.get("DBGV") else subprocess.DEVNULL)
        else:
            self.sock = os.path.join(folder, "mpv.sock")
            if os.path.exists(self.sock):
                os.remove(self.sock)
            self.proc = subprocess.Popen(["mpv", "--no-config", "--vo=x11", "--ao=pulse", "--geometry=+0+0",
                                          "--really-quiet", "--input-ipc-server=" + self.sock, clip],
                                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            self.ipc = None

    def _mpv(self, command):
        if self.ipc is None:
            deadline = time.time() + 5
            while self.ipc is None and time.time() < deadline:
                try:
                    s = socket.socket(socket.AF_UNIX)
                    s.connect(self.sock)
                    self.ipc = s
                except OSError:
                    time.sleep(0.01)
        self.ipc.sendall((json.dumps({"command": command}) + "\n").encode())

    def toggle_pause(self):
        """Returns the wall-clock time the command was given."""
        t = time.time()
        if self.which == "VelorZorvi":
            self.proc.stdin.write(b"pause\n")
            self.proc.stdin.flush()
        else:
            self._mpv(["cycle", "pause"])
        return t

    def seek_to(self, seconds):
        t = time.time()
        if self.which == "VelorZorvi":
            self.proc.stdin.write(f"seek {seconds} 2\n".encode())
            self.proc.stdin.flush()
        else:
            self._mpv(["seek", seconds, "absolute"])
        return t

    def wait(self, timeout=120):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return time.time()


def loud_spans(sound, start, end, loud_db=-30.0, quiet_db=-50.0):
    """The millisecond rows between start and end, as (first loud time, last
    loud time, [silent runs inside as (start, milliseconds)])."""
    rows = [(t, v) for t, v in sound if start <= t <= end]
    loud = [t for t, v in rows if v > loud_db]
    if not loud:
        return None
    first, last = loud[0], loud[-1]
    gaps, run_start, run = [], None, 0
    for t, v in rows:
        if t < first or t > last:
            continue
        if v < quiet_db:
            if run == 0:
                run_start = t
            run += 1
        else:
            if run:
                gaps.append((run_start, run))
            run = 0
    return first, last, gaps


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    k = (len(s) - 1) * p / 100.0
    lo, hi = int(k), min(int(k) + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)
