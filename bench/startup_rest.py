#!/usr/bin/env python3
"""Start-up and rest of the real program, alone and beside busy neighbours.

    python3 bench/startup_rest.py [--game build/sample-game] [--runs 5]
                                  [--cores 0,1] [--neighbours 3]

Starts its own virtual display (Xvfb) and runs the sample game there, pinned to
the given cores, `--runs` times alone and `--runs` times beside neighbours it
starts itself on the same cores (each copying 32 MB back and forth), the two
kinds alternating so both see the same load from the rest of the machine. Each
round runs the game twice: from its opening to the title (the first presented
frame and the title's first frame less the opening movie, both as the program
prints them, and the peak memory at the title), and from the story pages
(the peak memory and the program's own CPU time over ten seconds at the first
page, revealed whole and waiting for a click). Prints the median of each
figure beside the same figure of the other kind of run, and their ratio.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

NEIGHBOUR = """
import sys
a = bytearray(32 << 20)
b = bytearray(32 << 20)
while True:
    b[:] = a
    a[:] = b
"""

FIRST_FRAME = re.compile(rb"start-up: first frame shown after (\d+) ms")
TITLE = re.compile(rb"the title's first frame shown after (\d+) ms, (\d+) ms of it without")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def fail(message):
    sys.exit("startup_rest: " + message)


def start_display():
    """Starts Xvfb on a display number it chooses itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "2048x1536x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number.decode()


def make_game(source, folder, script):
    """A copy of the sample game in `folder` that starts at `script` (archives linked)."""
    os.makedirs(folder)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if name.endswith(".arc"):
            os.symlink(path, os.path.join(folder, name))
        elif os.path.isdir(path):
            shutil.copytree(path, os.path.join(folder, name))
        else:
            shutil.copy2(path, os.path.join(folder, name))
    config = os.path.join(folder, "Save", "config.xml")
    with open(config, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("<StartUp>start.mes</StartUp>", "<StartUp>%s</StartUp>" % script)
    with open(config, "w", encoding="utf-8") as f:
        f.write(text)


def process_cpu(pid):
    """The process's own CPU time so far (user + system of all its threads), in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def peak_memory(pid):
    """The process's peak resident memory (VmHWM) in MiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    fail("no VmHWM for %d" % pid)


class Game:
    """One run of the program, its standard error collected in a file."""

    def __init__(self, folder, env, cores):
        self.log_path = folder + ".log"
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(["taskset", "-c", cores, "./tavrosel_re"], cwd=folder,
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read()

    def wait_for(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = pattern.search(self.output())
            if found:
                return found
            if self.process.poll() is not None:
                break
            time.sleep(0.01)
        self.stop()
        fail("no '%s' within %d s; the program said:\n%s" %
             (pattern.pattern.decode(), seconds, self.output().decode(errors="replace")))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def run_title(game, work, env, cores):
    folder = os.path.join(work, "title")
    make_game(game, folder, "start.mes")
    run = Game(folder, env, cores)
    first = int(run.wait_for(FIRST_FRAME, 60).group(1))
    title = int(run.wait_for(TITLE, 120).group(2))
    memory = peak_memory(run.process.pid)
    run.stop()
    return {"first": first, "title": title, "title_memory": memory}


def run_rest(game, work, env, cores, seconds):
    folder = os.path.join(work, "story")
    make_game(game, folder, "story.mes")
    run = Game(folder, env, cores)
    run.wait_for(FIRST_FRAME, 60)
    pid = run.process.pid
    # The first page is revealed a character at a time; it rests once the
    # program's CPU time has stayed low for two whole seconds (at most 30 s).
    deadline = time.monotonic() + 30
    quiet = 0
    before = process_cpu(pid)
    while quiet < 2 and time.monotonic() < deadline:
        time.sleep(1)
        now = process_cpu(pid)
        quiet = quiet + 1 if now - before < 0.1 else 0
        before = now
    start_cpu, start = process_cpu(pid), time.monotonic()
    time.sleep(seconds)
    cpu = (process_cpu(pid) - start_cpu) / (time.monotonic() - start) * 100
    memory = peak_memory(pid)
    if run.process.poll() is not None:
        fail("the program ended at the story page:\n" + run.output().decode(errors="replace"))
    run.stop()
    return {"rest_cpu": cpu, "story_memory": memory}


def start_neighbours(count, cores):
    return [subprocess.Popen(["taskset", "-c", cores, sys.executable, "-c", NEIGHBOUR])
            for _ in range(count)]


def stop_neighbours(neighbours):
    for n in neighbours:
        n.kill()
    for n in neighbours:
        n.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", default=os.path.join(here, "..", "build", "sample-game"),
                        help="the built sample game's folder (default build/sample-game)")
    parser.add_argument("--runs", type=int, default=5, help="rounds of each kind (default 5)")
    parser.add_argument("--cores", default="0,1", help="the cores of every process (default 0,1)")
    parser.add_argument("--neighbours", type=int, default=3, help="busy neighbours (default 3)")
    parser.add_argument("--rest-seconds", type=float, default=10, help="rest measured (default 10)")
    args = parser.parse_args()

    game = os.path.abspath(args.game)
    if not os.access(os.path.join(game, "tavrosel_re"), os.X_OK):
        fail("no program in %s: build the sample game first (see README)" % game)
    for tool in ("Xvfb", "taskset"):
        if shutil.which(tool) is None:
            fail(tool + " is not installed (scripts/install-deps.sh)")

    xvfb, display = start_display()
    work = tempfile.mkdtemp(prefix="startup_rest.")
    neighbours = []
    results = {"alone": [], "busy": []}
    load_before = os.getloadavg()
    try:
        for round_number in range(args.runs):
            kinds = ["alone", "busy"] if round_number % 2 == 0 else ["busy", "alone"]
            for kind in kinds:
                folder = os.path.join(work, "%d-%s" % (round_number, kind))
                runtime = os.path.join(folder, "run")
                os.makedirs(runtime, mode=0o700)
                env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
                           TAVROSEL_HEADLESS="1")
                env.pop("SDL_VIDEODRIVER", None)
                env.pop("WAYLAND_DISPLAY", None)
                if kind == "busy":
                    neighbours = start_neighbours(args.neighbours, args.cores)
                    time.sleep(0.5)
                try:
                    figures = run_title(game, folder, env, args.cores)
                    figures.update(run_rest(game, folder, env, args.cores, args.rest_seconds))
                finally:
                    stop_neighbours(neighbours)
                    neighbours = []
                results[kind].append(figures)
                print("round %d %-5s: first frame %4d ms, title less movie %4d ms, "
                      "rest %.2f %% CPU, peak %.0f MiB at the title, %.0f MiB at the story" %
                      (round_number + 1, kind, figures["first"], figures["title"],
                       figures["rest_cpu"], figures["title_memory"], figures["story_memory"]),
                      flush=True)
    finally:
        stop_neighbours(neighbours)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print()
    print("%d rounds on cores %s, %d neighbours; load average %.1f before, %.1f after" %
          (args.runs, args.cores, args.neighbours, load_before[0], load_after[0]))
    print("%-42s %12s %18s %7s" % ("median", "alone", "beside neighbours", "ratio"))
    rows = [("first presented frame (ms)", "first", "%.0f"),
            ("title's first frame less the movie (ms)", "title", "%.0f"),
            ("CPU resting at a story page (% of a core)", "rest_cpu", "%.2f"),
            ("peak memory at the title (MiB)", "title_memory", "%.1f"),
            ("peak memory at a story page (MiB)", "story_memory", "%.1f")]
    for label, key, form in rows:
        alone = statistics.median(r[key] for r in results["alone"])
        busy = statistics.median(r[key] for r in results["busy"])
        ratio = "%.2fx" % (busy / alone) if alone > 0 else "-"
        print("%-42s %12s %18s %7s" % (label, form % alone, form % busy, ratio))


if __name__ == "__main__":
    main()
