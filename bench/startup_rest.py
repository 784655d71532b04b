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

    python3 bench/startup_rest.py --screens [--trace] [--game build/sample-game] [--runs 3]

measures instead what the system screens leave in memory, alone on the given
cores, driving the program as a player does (xdotool, on the same virtual
display): at the story page it opens the settings, their sound page, the save
screen and the load screen from the button bar and comes back to the page,
printing the peak (VmHWM) at the page before them, the resident memory
(VmRSS) before and after and the peak over the visit;
and it plays a full play from the title of a game played to both endings
before: the story to its choice, the choice and its ending back to the
title, then the title's extras: the gallery and a picture in its viewer,
scene replay with a scene replayed, the music room playing a track and the
endings, each back to the title. Every step waits for the look of the screen
it brings, judged against the end-to-end runs' reference frames (the tools
reference_frame and screenshot of tests/e2e, built beside the game). It
prints the resident memory at the title before and after the play and the
peak of the whole play beside the peak at the title; `--trace` prints the
memory after each step.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import struct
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


def memory_status(pid, field):
    """A memory figure of the process's status (VmHWM, VmRSS) in MiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    fail("no %s for %d" % (field, pid))


def peak_memory(pid):
    """The process's peak resident memory (VmHWM) in MiB."""
    return memory_status(pid, "VmHWM")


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


def wait_quiet(pid, limit=30, quiet_seconds=1.0):
    """Waits until the program's CPU time has stayed low (under a tenth of a
    core) for `quiet_seconds` whole, at most `limit` seconds: a screen has
    come to rest. Fades, reveals and page builds all take CPU."""
    deadline = time.monotonic() + limit
    quiet = 0.0
    before = process_cpu(pid)
    while quiet < quiet_seconds and time.monotonic() < deadline:
        time.sleep(0.25)
        now = process_cpu(pid)
        quiet = quiet + 0.25 if now - before < 0.025 else 0.0
        before = now


# Height of the menu strip above the picture in the window.
STRIP = 20
TITLE_PLATE = (0x1C, 0x2D, 0x4F)
# The note editor's text field over the save screen.
NOTE_FIELD = (0x0C, 0x14, 0x24)


class Player:
    """Drives the program's window with xdotool as a player does, at points
    of the 1920 x 1080 design screen."""

    def __init__(self, run, env):
        self.run, self.env = run, env
        found = subprocess.run(["timeout", "60", "xdotool", "search", "--sync", "--onlyvisible",
                                "--name", "^tavrosel_re sample$"], env=env, capture_output=True)
        ids = found.stdout.split()
        if not ids:
            run.stop()
            fail("the program's window did not appear")
        self.window = ids[0].decode()

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True)

    def scale(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                             env=self.env, capture_output=True, text=True).stdout
        width = int(re.search(r"WIDTH=(\d+)", out).group(1))
        return width / 1920

    def at(self, x, y):
        k = self.scale()
        return int(x * k), int(y * k) + STRIP

    def click(self, x, y, button=1):
        """Points at design (x, y) and holds the button as a player's click does."""
        wx, wy = self.at(x, y)
        self.xdotool("mousemove", "--window", self.window, str(wx), str(wy))
        time.sleep(0.3)
        self.xdotool("mousedown", str(button))
        time.sleep(0.5)
        self.xdotool("mouseup", str(button))

    def key(self, name):
        self.xdotool("keydown", "--window", self.window, name)
        time.sleep(0.6)
        self.xdotool("keyup", "--window", self.window, name)

    def pixel(self, x, y):
        """The colour (r, g, b) at design (x, y) of the window's picture (xwd)."""
        shot = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env,
                              capture_output=True).stdout
        if len(shot) < 100:
            return (0, 0, 0)
        header = struct.unpack(">25I", shot[:100])
        header_size, bits, line, colours = header[0], header[11], header[12], header[19]
        wx, wy = self.at(x, y)
        at = header_size + colours * 12 + wy * line + wx * (bits // 8)
        if bits != 32 or at + 3 > len(shot):
            return (0, 0, 0)
        big = header[7] == 1  # the image's byte order
        b0, b1, b2, b3 = shot[at:at + 4]
        return (b1, b2, b3) if big else (b2, b1, b0)

    def shows(self, x, y, colour, tolerance=14):
        return all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), colour))

    def settle(self):
        self.xdotool("mousemove", "--window", self.window, "5", str(STRIP + 5))
        wait_quiet(self.run.process.pid)


def visit_screens(player):
    """From the story page: the settings, their sound page, back; the save
    screen, its load tab, back; each left to come to rest."""
    for x, y in ((1392, 1040),   # the bar's settings button
                 (1620, 608),    # the sound tab
                 (1728, 940),    # leave, back to the page
                 (240, 1040),    # the bar's save button
                 (1729, 608),    # the load tab
                 (1729, 941)):   # back to the page
        player.click(x, y)
        player.settle()


def run_screens(game, work, env, cores):
    folder = os.path.join(work, "screens")
    make_game(game, folder, "story.mes")
    run = Game(folder, env, cores)
    run.wait_for(FIRST_FRAME, 60)
    pid = run.process.pid
    player = Player(run, env)
    player.settle()
    before = memory_status(pid, "VmRSS")
    story_peak = peak_memory(pid)
    visit_screens(player)
    after = memory_status(pid, "VmRSS")
    visit_screens(player)
    again = memory_status(pid, "VmRSS")
    peak = peak_memory(pid)
    if run.process.poll() is not None:
        fail("the program ended on the screens' visit:\n" + run.output().decode(errors="replace"))
    run.stop()
    return {"before": before, "story_peak": story_peak, "after": after, "again": again,
            "visit_peak": peak}


class Looks:
    """What the screenshots of the play are compared with: the end-to-end
    runs' reference frames of the sample game's scenes (tests/e2e:
    reference_frame composes a scene from the pictures' sources and keeps
    what a shot of one size is compared with; screenshot reads a window dump
    and judges it), so each step is known by the whole look of its screen."""

    SCENES = ("title", "title_extra", "choice", "harbour", "gallery", "viewer", "scene_replay",
              "music", "endings", "story_page1", "save", "settings")

    def __init__(self, tools, pictures, folder):
        self.reference = os.path.join(tools, "reference_frame")
        self.screenshot = os.path.join(tools, "screenshot")
        self.pictures, self.folder = pictures, folder
        for tool in (self.reference, self.screenshot):
            if not os.access(tool, os.X_OK):
                fail("no %s: build the end-to-end tools (tests/e2e) first" % tool)
        os.makedirs(folder, exist_ok=True)

    def prepare(self, width, height):
        """Works out every scene's reference for shots of this size, four at a time."""
        pending = list(self.SCENES)
        running = []
        while pending or running:
            while pending and len(running) < 4:
                scene = pending.pop(0)
                running.append((scene, subprocess.Popen(
                    [self.reference, "--cache", self.folder, self.pictures, scene, "-",
                     str(width), str(height)], stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE)))
            scene, job = running.pop(0)
            if job.wait() != 0:
                fail("the reference of scene %s could not be made: %s" %
                     (scene, job.stderr.read().decode(errors="replace")))

    def shows(self, dump, scene):
        """Whether the window dump `dump` shows `scene` (below the menu strip)."""
        rgb = dump + ".rgb"
        out = subprocess.run([self.screenshot, "rgb", dump, rgb, str(STRIP)],
                             capture_output=True, text=True)
        if out.returncode != 0:
            return False
        size = dict(item.split("=") for item in out.stdout.split())
        kept = os.path.join(self.folder, "%s-%sx%s.reference" % (scene, size["WIDTH"],
                                                                  size["HEIGHT"]))
        if os.path.exists(kept):
            judged = subprocess.run([self.screenshot, "judge", kept, rgb], capture_output=True)
            if judged.returncode != 3:
                return judged.returncode == 0
        judged = subprocess.run([self.reference, "--cache", self.folder, self.pictures, scene, rgb,
                                 size["WIDTH"], size["HEIGHT"]], capture_output=True)
        return judged.returncode == 0


class Play:
    """The player's side of a full play: clicks and keys, each followed by
    the screen it should bring, known by its look (Looks)."""

    def __init__(self, run, player, looks, work, trace):
        self.run, self.player, self.looks, self.trace = run, player, looks, trace
        self.dump = os.path.join(work, "shot.xwd")
        self.pid = run.process.pid
        self.figures = {}

    def shot(self):
        with open(self.dump, "wb") as f:
            subprocess.run(["xwd", "-silent", "-id", self.player.window], env=self.player.env,
                           stdout=f)
        return self.dump

    def showing(self, scenes):
        """The first of `scenes` the window shows now, or None. "note" is the
        save screen's note editor, known by its field (dark blue)."""
        if "note" in scenes and self.player.shows(900, 500, NOTE_FIELD, 15):
            return "note"
        dump = self.shot()
        for scene in scenes:
            if self.looks.shows(dump, scene):
                return scene
        return None

    def wait_for(self, scene, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.run.process.poll() is not None:
                self.stop("the program ended on the way to the %s" % scene)
            if self.showing((scene,)):
                return True
            time.sleep(0.2)
        return False

    def wait_file(self, path, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(path):
                return True
            time.sleep(0.2)
        return False

    def stop(self, message):
        self.run.stop()
        fail(message + ":\n" + self.run.output().decode(errors="replace"))

    def act(self, action, scene, left=None, seconds=30):
        """Does `action` until the window shows `scene`: again (at most three
        times) while the screen still shows `left`, the one the action
        leaves, at rest (an input taken while a screen is busy is lost)."""
        for _ in range(3):
            action()
            self.player.settle()
            if self.wait_for(scene, seconds):
                return
            if left is None or not self.showing((left,)):
                break
        self.stop("the %s was not shown" % scene)

    def leave(self, action, scene):
        """Does `action` until the window no longer shows `scene` (at most
        three times)."""
        for _ in range(3):
            action()
            self.player.settle()
            if not self.showing((scene,)):
                return
        self.stop("the %s was not left" % scene)

    def click(self, x, y):
        return lambda: self.player.click(x, y)

    def key(self, name):
        return lambda: self.player.key(name)

    def tell(self, step, key=None):
        self.player.settle()
        rss, hwm = memory_status(self.pid, "VmRSS"), peak_memory(self.pid)
        if key is not None:
            self.figures[key] = rss
        if self.trace:
            print("  %-44s VmRSS %6.1f MiB, VmHWM %6.1f MiB" % (step, rss, hwm), flush=True)

    def click_until(self, x, y, scene, what, pages=80):
        """A click at design (x, y) at each rest until `scene` shows."""
        for _ in range(pages):
            self.player.settle()
            if self.showing((scene,)):
                return
            self.player.click(x, y)
        self.stop("%s did not lead to the %s" % (what, scene))

    def extra(self, entry, scene):
        """From the title: おまけ, then extra entry `entry` (0 gallery, 1
        scene replay, 2 music room, 3 endings)."""
        self.act(self.click(960, 852), "title_extra", "title")
        self.act(self.click(960, 484 + 92 * entry), scene, "title_extra")


def run_play(game, work, env, cores, looks, trace=False):
    """A full play as a player plays it, in a game that has been played to
    both endings before (unlocked.mes, which goes on to the start script):
    from the title the story to its choice, the choice's second plate and
    its ending back to the title; then the extras from the title's extra
    menu: the gallery and a picture in its viewer, scene replay with a scene
    replayed, the music room playing a track, the endings. Each step is
    known by the look of the screen it brings. Returns the resident memory
    at the title before and after, and the peaks."""
    folder = os.path.join(work, "play")
    make_game(game, folder, "unlocked.mes")
    run = Game(folder, env, cores)
    run.wait_for(TITLE, 120)
    player = Player(run, env)
    play = Play(run, player, looks, work, trace)
    if not play.wait_for("title", 60):
        play.stop("the title was not shown")
    play.tell("the title", "play_before")
    title_peak = peak_memory(play.pid)
    # はじめから; a click in the message window's text at each rest (clear of
    # the choice's plates) until the story's first page. There the save
    # screen from the button bar, a new save made with its note left empty,
    # back to the page; the settings from the bar and back.
    play.leave(play.click(960, 484), "title")
    play.click_until(300, 920, "story_page1", "the prologue")
    play.tell("a story page from the title")
    play.act(play.click(240, 1040), "save", "story_page1")
    play.tell("the save screen over it")
    save_slot = os.path.join(folder, "Save", "SaveData001.dat")
    play.act(play.click(700, 170), "note")
    play.player.click(809, 589)
    if not play.wait_file(save_slot, 60) or not play.wait_for("save", 30):
        play.stop("the save was not made")
    play.tell("a save made there")
    play.act(play.click(1729, 941), "story_page1", "save")
    play.act(play.click(1392, 1040), "settings", "story_page1")
    play.tell("the settings over the page")
    play.act(play.click(1728, 940), "story_page1", "settings")
    play.tell("back at the page")
    play.figures["story_screens_peak"] = peak_memory(play.pid)
    # On to the choice; its second plate, the harbour.
    play.click_until(300, 920, "choice", "the story")
    play.tell("the story to its choice")
    play.act(play.click(960, 380), "harbour", "choice")
    play.tell("the choice's second plate")
    play.click_until(300, 920, "title", "the ending")
    play.tell("the ending, back at the title", "play_after_ending")
    # The gallery, its second entry in the viewer, back to the gallery and
    # to the title.
    play.extra(0, "gallery")
    play.tell("the gallery")
    play.act(play.click(934, 155), "viewer", "gallery")
    play.tell("a picture in its viewer")
    play.act(play.key("Escape"), "gallery", "viewer")
    play.act(play.key("Escape"), "title", "gallery")
    play.tell("back at the title")
    # Scene replay: scene 2 replays over the harbour, a click a page (where
    # the screen has nothing) until the screen is back.
    play.extra(1, "scene_replay")
    play.tell("scene replay")
    play.act(play.click(1113, 231), "harbour", "scene_replay")
    play.click_until(1200, 960, "scene_replay", "the replay")
    play.tell("a scene replayed, back at scene replay")
    # The extras by their side tabs: the gallery, the music room, scene
    # replay, the gallery, the music room, each known by its look.
    for scene, tab in (("gallery", 0), ("music", 2), ("scene_replay", 1), ("gallery", 0),
                       ("music", 2)):
        left = play.showing(("gallery", "music", "scene_replay"))
        play.act(play.click(170, 342 + 197 * tab), scene, left)
        play.tell("its tab to the " + scene.replace("_", " "), "music_after_tabs")
    play.figures["tabs_peak"] = peak_memory(play.pid)
    play.act(play.key("Escape"), "title", "music")
    play.tell("back at the title")
    # The music room, its first heard track (07, left column, fourth row) played.
    play.extra(2, "music")
    play.tell("the music room")
    player.click(724, 382)
    time.sleep(3)
    play.tell("a track playing")
    play.act(play.key("Escape"), "title", "music")
    play.tell("back at the title")
    # The endings.
    play.extra(3, "endings")
    play.tell("the endings")
    play.act(play.key("Escape"), "title", "endings")
    play.tell("back at the title after the play", "play_after")
    peak = peak_memory(play.pid)
    if run.process.poll() is not None:
        fail("the program ended on the play:\n" + run.output().decode(errors="replace"))
    run.stop()
    figures = dict(play.figures)
    figures.update({"play_title": title_peak, "play_peak": peak})
    return figures


def screens_main(args, game, display):
    work = tempfile.mkdtemp(prefix="startup_rest.")
    results = []
    try:
        looks = Looks(args.tools, args.pictures, os.path.join(work, "references"))
        # The program's window shows the design screen at half its size.
        looks.prepare(960, 540)
        for round_number in range(args.runs):
            folder = os.path.join(work, str(round_number))
            runtime = os.path.join(folder, "run")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, TAVROSEL_HEADLESS="1")
            env.pop("SDL_VIDEODRIVER", None)
            env.pop("WAYLAND_DISPLAY", None)
            figures = run_screens(game, folder, env, args.cores)
            figures.update(run_play(game, folder, env, args.cores, looks, args.trace))
            results.append(figures)
            print("round %d: story page %.0f MiB, after the screens %.0f MiB (a second round "
                  "%.0f MiB), peak %.0f MiB; play: title %.0f MiB (peak %.0f), after the play "
                  "%.0f MiB, peak %.0f MiB" %
                  (round_number + 1, figures["before"], figures["after"], figures["again"],
                   figures["visit_peak"], figures["play_before"], figures["play_title"],
                   figures["play_after"], figures["play_peak"]), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    print("%d rounds on cores %s" % (args.runs, args.cores))
    median = {key: statistics.median(r[key] for r in results) for key in results[0]}
    print("%-56s %8s" % ("median", "MiB"))
    for label, key in (("VmHWM at the story page before the screens", "story_peak"),
                       ("VmRSS at the story page before the screens", "before"),
                       ("VmRSS back at the story page after them", "after"),
                       ("VmRSS after a second round of them", "again"),
                       ("VmHWM over the screens' visit", "visit_peak"),
                       ("VmRSS at the title before the play", "play_before"),
                       ("VmHWM at the title", "play_title"),
                       ("VmRSS back at the title after the ending", "play_after_ending"),
                       ("VmRSS back at the title after the extras", "play_after"),
                       ("VmHWM up to the save and settings over a story page",
                        "story_screens_peak"),
                       ("VmHWM up to the extras' tabs after a replay", "tabs_peak"),
                       ("VmRSS in the music room after the tabs", "music_after_tabs"),
                       ("VmHWM of the full play", "play_peak")):
        print("%-56s %8.1f" % (label, median[key]))
    print("%-56s %8.1f" % ("held after the screens (after - before)",
                           median["after"] - median["before"]))
    print("%-56s %8.1f" % ("held after the full play (title after - before)",
                           median["play_after"] - median["play_before"]))
    print("%-56s %7.3fx" % ("full play's peak / the title's peak",
                            median["play_peak"] / median["play_title"]))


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
    parser.add_argument("--screens", action="store_true",
                        help="measure the memory the system screens leave and a full play's peak")
    parser.add_argument("--trace", action="store_true",
                        help="with --screens: the memory after each step of the play")
    parser.add_argument("--tools", default=os.path.join(here, "..", "build", "tests", "e2e"),
                        help="with --screens: the folder of the end-to-end runs' reference_frame "
                             "and screenshot (default build/tests/e2e)")
    parser.add_argument("--pictures", default=os.path.join(here, "..", "game", "pictures"),
                        help="with --screens: the sample game's picture sources")
    args = parser.parse_args()

    game = os.path.abspath(args.game)
    args.tools, args.pictures = os.path.abspath(args.tools), os.path.abspath(args.pictures)
    if not os.access(os.path.join(game, "tavrosel_re"), os.X_OK):
        fail("no program in %s: build the sample game first (see README)" % game)
    for tool in ("Xvfb", "taskset") + (("xdotool", "xwd") if args.screens else ()):
        if shutil.which(tool) is None:
            fail(tool + " is not installed (scripts/install-deps.sh)")

    xvfb, display = start_display()
    if args.screens:
        try:
            screens_main(args, game, display)
        finally:
            xvfb.terminate()
            xvfb.wait()
        return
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
