#!/usr/bin/env python3
"""Hostile and odd inputs through the engine front end.

Generates a corpus with ffmpeg (valid clips in many forms, many channels, odd
sizes and rates, odd file names; truncated, byte-flipped, zeroed and random
files; subtitle-only files; absurd headers), plays each case with VelorZorvi
on a private Xvfb display with sound into the WAV sink, and sorts the outcome:

  crash           ended by a signal, an exit code other than 0 or 1, or a
                  sanitizer report on standard error
  hang            no end within the deadline (the process is killed)
  wrong success   "FINISHED 0" for a case that cannot play, or with nothing
                  shown ("ID_PLAYING") and nothing heard (WAV sink empty)
  refused         a valid file that did not end with "FINISHED 0"

Prints one line per case that went wrong, then
  "N cases: C crashes, H hangs, W wrong successes"
  "R valid files refused"
and exits 1 when any count is not 0.

usage: tools/hostile/hostile_inputs.py [--build DIR] [--jobs N] [--deadline S] [--keep DIR] [--only TEXT]
  --build: the build folder whose bin/VelorZorvi runs (default build/; a
           sanitizer build: configure build-asan with -DVELOR_SANITIZE=ON)
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PLAYS, FAILS, EITHER = "plays", "fails", "either"


def ffmpeg(args, out):
    cmd = ["ffmpeg", "-nostdin", "-v", "error", "-y"] + args.split() + [out]
    subprocess.run(cmd, check=True)


def lavfi_av(seconds=1.5, size="320x240", rate=30, freq=1000, sample_rate=48000):
    return (f"-f lavfi -i testsrc2=size={size}:rate={rate} "
            f"-f lavfi -i sine=frequency={freq}:sample_rate={sample_rate} -t {seconds}")


def tone(seconds=1.0, sample_rate=48000, channels=1):
    if channels == 1:
        return f"-f lavfi -i sine=frequency=440:sample_rate={sample_rate} -t {seconds}"
    # One tone per channel, so every channel carries sound.
    layout = {2: "stereo", 6: "5.1", 8: "7.1", 16: "hexadecagonal"}[channels]
    exprs = "|".join(f"0.3*sin({200 + 50 * c}*2*PI*t)" for c in range(channels))
    return f"-f lavfi -i aevalsrc={exprs}:s={sample_rate}:c={layout} -t {seconds}"


def valid_clips(d):
    """(name, ffmpeg arguments) of files every player plays."""
    return [
        ("h264_aac.mp4", lavfi_av() + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("h264_aac.mkv", lavfi_av() + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("h264_aac.ts", lavfi_av() + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("hevc_mp3.mkv", lavfi_av() + " -c:v libx265 -x265-params log-level=none -pix_fmt yuv420p -c:a libmp3lame"),
        ("vp9_opus.webm", lavfi_av() + " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"),
        ("mjpeg_pcm.avi", lavfi_av() + " -c:v mjpeg -q:v 5 -c:a pcm_s16le"),
        ("mpeg4_mp3.avi", lavfi_av() + " -c:v mpeg4 -c:a libmp3lame"),
        ("video_only.mp4", lavfi_av().replace("-f lavfi -i sine=frequency=1000:sample_rate=48000 ", "")
         + " -c:v libx264 -pix_fmt yuv420p"),
        ("tone.mp3", tone() + " -c:a libmp3lame"),
        ("tone.wav", tone() + " -c:a pcm_s16le"),
        ("tone.flac", tone() + " -c:a flac"),
        ("tone.ogg", tone() + " -c:a libvorbis"),
        ("tone_8000.wav", tone(sample_rate=8000) + " -c:a pcm_u8"),
        ("tone_192000.flac", tone(sample_rate=192000) + " -c:a flac"),
        ("tone_float.wav", tone() + " -c:a pcm_f32le"),
        ("tone_s32.wav", tone() + " -c:a pcm_s32le"),
        ("5.1_aac.m4a", tone(channels=6) + " -c:a aac"),
        ("7.1_aac_h264.mp4", lavfi_av().replace("-f lavfi -i sine=frequency=1000:sample_rate=48000", "")
         + " " + tone(1.5, channels=8) + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("8ch.flac", tone(channels=8) + " -c:a flac"),
        ("16ch.wav", tone(channels=16) + " -c:a pcm_s16le"),
        ("odd_321x241.mkv", lavfi_av(size="321x241") + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("tiny_2x2.avi", lavfi_av(size="2x2") + " -c:v rawvideo -pix_fmt yuv420p -c:a pcm_s16le"),
        ("wide_4000x16.mkv", lavfi_av(size="4000x16") + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("rate_1fps.mp4", lavfi_av(seconds=2, rate=1) + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("rate_120fps.mp4", lavfi_av(rate=120) + " -c:v libx264 -pix_fmt yuv420p -c:a aac"),
        ("yuv422.mkv", lavfi_av() + " -c:v libx264 -pix_fmt yuv422p -c:a aac"),
        ("yuv444_10bit.mkv", lavfi_av() + " -c:v libx264 -pix_fmt yuv444p10le -c:a aac"),
        ("rgb_png.mkv", lavfi_av() + " -c:v png -pix_fmt rgb24 -c:a flac"),
        ("cover_art.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100 -f lavfi -i testsrc2=size=64x64 "
         "-frames:v 1 -t 1 -map 0:a -map 1:v -c:a libmp3lame -c:v mjpeg -disposition:v attached_pic"),
    ]


def odd_names():
    return ["caf\xe9.mp4".encode("latin-1"), b"-dash.mp4", b'say "hi".mp4', b'"begins.mp4', b"a  b.mp4",
            "播放 🎵.mp4".encode(), b"new\nline.mp4", b"back\\slash.mp4", b"$(touch pwned).mp4", b"--volume"]


def flip(data, seed, count, start=0):
    r = random.Random(seed)
    b = bytearray(data)
    for _ in range(count):
        i = r.randrange(start, len(b))
        b[i] ^= 1 << r.randrange(8)
    return bytes(b)


def patch_avi_size(data, width, height):
    """Writes width and height into the AVI main header and the video stream format."""
    b = bytearray(data)
    i = b.find(b"avih")
    if i >= 0:
        struct.pack_into("<II", b, i + 8 + 32, width, height)
    i = b.find(b"strf", b.find(b"vids"))
    if i >= 0:
        struct.pack_into("<ii", b, i + 8 + 4, width, height)
    return bytes(b)


def build_corpus(d):
    """[(file path bytes, expectation, label)]."""
    cases = []
    src = {}
    for name, args in valid_clips(d):
        path = os.path.join(d, name)
        ffmpeg(args + " -metadata title=" + name.split(".")[0], path)
        src[name] = open(path, "rb").read()
        cases.append((path.encode(), PLAYS, name))

    names_dir = os.path.join(d, "names").encode()
    os.makedirs(names_dir, exist_ok=True)
    for n in odd_names():
        p = os.path.join(names_dir, n)
        with open(p, "wb") as f:
            f.write(src["h264_aac.mp4"])
        cases.append((p, PLAYS, "name " + repr(n)))

    def add(name, data, expect):
        p = os.path.join(d, name)
        with open(p, "wb") as f:
            f.write(data)
        cases.append((p.encode(), expect, name))

    r = random.Random(13)
    for ext in ("mp4", "mkv", "avi", "wav", "mp3", "ts"):
        add(f"empty.{ext}", b"", FAILS)
        add(f"one_byte.{ext}", b"\x00", FAILS)
        add(f"random.{ext}", bytes(r.randrange(256) for _ in range(65536)), FAILS)
    add("text.mp4", b"this is not a video\n" * 100, FAILS)
    add("riff_noise.wav", b"RIFF" + struct.pack("<I", 65536) + b"WAVE" + bytes(r.randrange(256) for _ in range(65536)),
        FAILS)
    add("riff_noise.avi", b"RIFF" + struct.pack("<I", 65536) + b"AVI " + bytes(r.randrange(256) for _ in range(65536)),
        FAILS)

    subs = os.path.join(d, "subs.srt")
    with open(subs, "w") as f:
        f.write("1\n00:00:00,000 --> 00:00:01,000\nhello\n\n2\n00:00:01,000 --> 00:00:02,000\nworld\n")
    cases.append((subs.encode(), FAILS, "subs.srt"))
    ffmpeg(f"-i {subs} -c:s srt", os.path.join(d, "subs_only.mkv"))
    cases.append((os.path.join(d, "subs_only.mkv").encode(), FAILS, "subs_only.mkv"))
    ffmpeg("-f lavfi -i anullsrc=r=48000:cl=stereo -t 0 -c:a aac", os.path.join(d, "no_samples.m4a"))
    cases.append((os.path.join(d, "no_samples.m4a").encode(), FAILS, "no_samples.m4a"))

    add("huge_30000x30000.avi", patch_avi_size(src["mjpeg_pcm.avi"], 30000, 30000), EITHER)

    for name in ("h264_aac.mp4", "h264_aac.mkv", "h264_aac.ts", "mjpeg_pcm.avi", "hevc_mp3.mkv", "vp9_opus.webm",
                 "tone.flac", "tone.mp3"):
        data = src[name]
        base, ext = name.rsplit(".", 1)
        for cut in (0.1, 0.5, 0.9):
            add(f"{base}_cut{int(cut * 100)}.{ext}", data[:int(len(data) * cut)], EITHER)
        for seed in (1, 2, 3):
            add(f"{base}_flip{seed}.{ext}", flip(data, seed, 40, start=16), EITHER)
        add(f"{base}_flipmany.{ext}", flip(data, 9, len(data) // 50), EITHER)
        add(f"{base}_zerohead.{ext}", b"\x00" * 64 + data[64:], EITHER)
    return cases


def run_case(zorvi, env, work, index, case, deadline):
    path, expect, label = case
    wav = os.path.join(work, f"case{index}.wav")
    case_env = dict(env, VELOR_AUDIO_SINK="wav:" + wav, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                    XDG_CONFIG_HOME=os.path.join(work, "config"))
    start = time.monotonic()
    proc = subprocess.Popen([zorvi.encode(), b"--", path], env=case_env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = proc.communicate(timeout=deadline)
        hung = False
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        hung = True
    seconds = time.monotonic() - start
    lines = out.decode(errors="replace").replace("\r", "\n").split("\n")
    finished = [l for l in lines if l.startswith("FINISHED ")]
    err_text = err.decode(errors="replace")
    heard = os.path.exists(wav) and os.path.getsize(wav) > 44
    shown = "ID_PLAYING" in err_text
    if os.path.exists(wav):
        os.remove(wav)
    sanitizer = re.search(r"runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer", err_text)
    if hung:
        verdict = "hang"
    elif proc.returncode < 0 or proc.returncode not in (0, 1) or sanitizer:
        verdict = "crash"
    elif finished and finished[-1] == "FINISHED 0" and (expect == FAILS or not (heard or shown)):
        verdict = "wrong success"
    elif expect == PLAYS and not (finished and finished[-1] == "FINISHED 0"):
        verdict = "refused"
    else:
        verdict = "ok"
    detail = f"exit {proc.returncode}, {finished[-1] if finished else 'no FINISHED'}, " \
             f"{'shown' if shown else 'not shown'}, {'heard' if heard else 'not heard'}, {seconds:.1f} s"
    if sanitizer:
        at = sanitizer.start()
        detail += "\n    " + err_text[at:at + 600].replace("\n", "\n    ")
    return verdict, label, detail


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--deadline", type=float, default=30.0)
    ap.add_argument("--keep", help="make the corpus in this folder and keep it")
    ap.add_argument("--only", help="run only the cases whose label contains this text")
    args = ap.parse_args()
    zorvi = os.path.join(args.build, "bin", "VelorZorvi")
    if not os.access(zorvi, os.X_OK):
        sys.exit(f"no {zorvi}: build first")

    tmp = tempfile.mkdtemp(prefix="velor-hostile.")
    try:
        corpus = args.keep or os.path.join(tmp, "corpus")
        os.makedirs(corpus, exist_ok=True)
        cases = build_corpus(corpus)
        if args.only:
            cases = [c for c in cases if args.only in c[2]]
        out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(tmp, "x")],
                             capture_output=True, text=True, check=True).stdout
        env = dict(os.environ)
        env["DISPLAY"] = re.search(r"DISPLAY=(\S+)", out).group(1)
        # Sanitizer reports must reach standard error; leaks count as faults too.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        work = os.path.join(tmp, "work")
        os.makedirs(work)
        counts = {"crash": 0, "hang": 0, "wrong success": 0, "refused": 0, "ok": 0}
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(run_case, zorvi, env, work, i, c, args.deadline) for i, c in enumerate(cases)]
            for f in futures:
                verdict, label, detail = f.result()
                counts[verdict] += 1
                if verdict != "ok":
                    print(f"{verdict}: {label}: {detail}", flush=True)
        print(f"{len(cases)} cases: {counts['crash']} crashes, {counts['hang']} hangs, "
              f"{counts['wrong success']} wrong successes")
        print(f"{counts['refused']} valid files refused")
        bad = counts["crash"] + counts["hang"] + counts["wrong success"] + counts["refused"]
        return 1 if bad else 0
    finally:
        subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), tmp], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
