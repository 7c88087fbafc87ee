#!/usr/bin/env python3
"""The search as a user meets it, by hand (not in CI): the built program on
a private Xvfb under openbox, started with /I and drive B mapped to a tree,
the pattern typed, drive B picked and Enter pressed; timed from that Enter
to the progress dialog saying "検索終了" (its inspection, asked for again
and again, is answered when the program next waits for a message). Against
find and fd on the same tree under the same processors, in rotating rounds
after a warm-up of each; prints the median time of each, the medians of
the per-round ratios and the program's peak resident size.
  bench/desktop_bench.py TREE [PATTERN] [CPUS]
TREE: a folder (search_bench's trees are in /tmp/tamrod_bench_*); PATTERN
defaults to *.TXT; CPUS is a taskset list (0,1) for every command alike.
TAMROD names the program (default build/release/tamrod), BENCH_ROUNDS the
rounds (default 5), BENCH_SHOT a PNG to keep the screen at the end of the
last search in. Everything it starts is stopped at the end."""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DONE = ("検索終了", "\\u691c\\u7d22\\u7d42\\u4e86")


def wait_for(what, seconds, check):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.01)
    raise SystemExit("desktop_bench: no " + what + " after %d s" % seconds)


def main():
    if len(sys.argv) < 2 or not os.path.isdir(sys.argv[1]):
        raise SystemExit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    pattern = sys.argv[2] if len(sys.argv) > 2 else "*.TXT"
    cpus = sys.argv[3] if len(sys.argv) > 3 else ""
    program = os.environ.get("TAMROD", os.path.join(TOP, "build/release/tamrod"))
    rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
    for tool in ("Xvfb", "openbox", "xdotool", "find", "fdfind"):
        if not shutil.which(tool):
            raise SystemExit("desktop_bench: " + tool + " is missing")
    if not os.access(program, os.X_OK):
        raise SystemExit("desktop_bench: build " + program + " first")
    pin = ["taskset", "-c", cpus] if cpus else []
    work = tempfile.mkdtemp(prefix="tamrod_desktop.")
    display = ":%d" % (200 + os.getpid() % 300)
    env = dict(os.environ, DISPLAY=display, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
               TAMROD_DRIVES="B=" + tree + ";C=" + work)
    started = []
    try:
        started.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("X server", 10, lambda: subprocess.call(["xdotool", "getdisplaygeometry"], env=env,
                                                         stdout=subprocess.DEVNULL,
                                                         stderr=subprocess.DEVNULL) == 0)
        # Ready once it runs its start-up command: a window mapped before
        # that is taken over with the rest at its start, which may leave the
        # focus on openbox's own window (the typing and the click then went
        # nowhere, and the bench waited in vain).
        ready = os.path.join(work, "openbox-ready")
        started.append(subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + ready], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("window manager", 10, lambda: os.path.exists(ready))

        def xdotool(*args):
            return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.split()

        peaks = []  # the program's peak resident size at the end of each search, kB

        def program_round():
            inspect = tempfile.mkdtemp(dir=work)
            run_env = dict(env, TAMROD_INSPECT=inspect)
            log = open(os.path.join(work, "program.log"), "w")
            p = subprocess.Popen(pin + [program, "/I"], env=run_env, cwd=work, stdout=log, stderr=log)
            try:
                def dialog():
                    return xdotool("search", "--onlyvisible", "--name", "検索ファイル指定")

                wait_for("search dialog", 20, dialog)
                window = dialog()[0]
                xdotool("windowactivate", "--sync", window)
                xdotool("type", "--delay", "5", pattern)
                # The first drive of the list (B:, the only one beside C:).
                xdotool("mousemove", "--window", window, "25", "132", "click", "1")
                time.sleep(0.3)  # (settled: the click is no part of the time)
                report = os.path.join(inspect, "windows.json")
                start = time.monotonic()
                xdotool("key", "Return")

                def finished():
                    if os.path.exists(report):
                        with open(report, encoding="utf-8", errors="replace") as f:
                            text = f.read()
                        os.remove(report)
                        if any(d in text for d in DONE):
                            return True
                    p.send_signal(signal.SIGUSR1)
                    return False

                wait_for("end of the search", 600, finished)
                elapsed = time.monotonic() - start
                with open("/proc/%d/status" % p.pid) as f:  # (taskset runs the program in its own process)
                    peaks.extend(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
                if os.environ.get("BENCH_SHOT"):
                    # The screen is written just after the windows.
                    shot = os.path.join(inspect, "screen.png")
                    wait_for("screen", 10, lambda: os.path.exists(shot))
                    shutil.copy(shot, os.environ["BENCH_SHOT"])
                return elapsed
            except SystemExit:
                with open(log.name) as f:
                    sys.stderr.write(f.read())
                raise
            finally:
                p.kill()
                p.wait()
                log.close()

        def timed(command):
            start = time.monotonic()
            subprocess.run(pin + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            return time.monotonic() - start

        runs = {
            "program": program_round,
            "find": lambda: timed(["find", tree, "-iname", pattern, "-printf", "%s %p\\n"]),
            "fd": lambda: timed(["fdfind", "-u", "-i", "-g", pattern, tree]),
        }
        for run in runs.values():
            run()  # warm-up
        times = {name: [] for name in runs}
        order = list(runs)
        for r in range(rounds):
            for name in order[r % len(order):] + order[:r % len(order)]:
                times[name].append(runs[name]())
        print("processors: %s; %s in %s, %d rounds" % (cpus or "all", pattern, tree, rounds))
        for name, t in times.items():
            print("  %-8s median %.3f s (%.3f-%.3f)" % (name, statistics.median(t), min(t), max(t)))
        for other in ("find", "fd"):
            ratios = [a / b for a, b in zip(times["program"], times[other])]
            print("  program/%s %.2f" % (other, statistics.median(ratios)))
        print("  program's peak resident size %.1f MB (the most of any search)" % (max(peaks) / 1024))
    finally:
        for p in reversed(started):
            p.terminate()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
