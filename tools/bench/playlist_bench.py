#!/usr/bin/env python3
"""Play-list benchmark at the scale a user reaches (20,000 media files).

On a private Xvfb display, build/bench/playlist_bench measures, each in a
fresh process:
  - adding a folder tree of 20,000 empty media files as the main window does
    (scan on the dialog's worker, rows appended to a list in use, drawn),
    beside `find` listing the same files;
  - loading a 20,000-row "playlist" into a new panel, paging through it and
    the memory it takes over an empty panel, beside a list that builds every
    row widget at once.
Prints medians, the targets and the ratios.

usage: tools/bench/playlist_bench.py [--files N] [--runs N]
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BENCH = os.path.join(ROOT, "build", "bench", "playlist_bench")
FIND_MEDIA = ["(", "-name", ".*", "-prune", ")", "-o", "-type", "f", "("] + sum(
    (["-name", "*." + e, "-o"] for e in ("mp4", "mkv", "avi", "flv", "rmvb", "mp3", "ts", "webm")), [])[:-1] + [
        ")", "-print"]


def figures(env, *args):
    out = subprocess.run([BENCH, *args], env=env, capture_output=True, text=True, check=True).stdout
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", out)}


def median_of(runs, key):
    return statistics.median(r[key] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="velor-playlist.") as work:
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        out = subprocess.run([os.path.join(ROOT, "tools/testenv/start-xvfb.sh"), os.path.join(work, "x")],
                             capture_output=True, text=True, check=True).stdout
        env["DISPLAY"] = re.search(r"DISPLAY=(\S+)", out).group(1)
        try:
            figures(env, "tree", work, str(args.files))
            add, find, lists, eager = [], [], [], []
            for _ in range(args.runs):
                add.append(figures(env, "add", work))
                start = time.monotonic()
                subprocess.run(["find", os.path.join(work, "tree")] + FIND_MEDIA, check=True,
                               stdout=subprocess.DEVNULL)
                find.append((time.monotonic() - start) * 1000)
                lists.append(figures(env, "list", work))
            eager.append(figures(env, "eager", work))
        finally:
            subprocess.run([os.path.join(ROOT, "tools/testenv/stop.sh"), work], capture_output=True)

    m = lambda key: median_of(add, key)
    print(f"folder add of {int(m('rows'))} media files (median of {args.runs})")
    print(f"  scan on the dialog's worker  {m('scan_ms'):8.1f} ms   find {statistics.median(find):7.1f} ms"
          f"   ratio {m('scan_ms') / statistics.median(find):5.2f}")
    print(f"  rows appended                {m('append_ms'):8.1f} ms")
    print(f"  total, to the drawn list     {m('total_ms'):8.1f} ms   target <= 2000")
    print(f"  longest event-loop pause     {m('pause_ms'):8.1f} ms   target <= 100")
    m = lambda key: median_of(lists, key)
    e = lambda key: eager[0][key]
    print(f"list of {int(m('rows'))} rows (median of {args.runs})      ours   every row widget built   ratio")
    print(f"  load and first draw, ms     {m('load_ms'):8.1f}   {e('load_ms'):12.1f}   {m('load_ms') / e('load_ms'):8.3f}"
          f"   target <= 300")
    print(f"  memory over empty, MiB      {m('memory_kib') / 1024:8.1f}   {e('memory_kib') / 1024:12.1f}"
          f"   {m('memory_kib') / max(1, e('memory_kib')):8.3f}   target <= 60")
    for key, label in (("page_mean_ms", "page down, mean ms"), ("page_p95_ms", "page down, p95 ms"),
                       ("page_max_ms", "page down, worst ms")):
        print(f"  {label:26s}  {m(key):8.2f}   {e(key):12.2f}   {m(key) / e(key):8.3f}")


if __name__ == "__main__":
    main()
