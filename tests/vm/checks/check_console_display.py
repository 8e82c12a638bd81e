"""The front end on a bare console (SDL's KMS/DRM driver on bochs-drm):
OK shows the window, and the screen holds what the headless display draws
for the same state, but for the moving title; the title moves and is never
seen half drawn; Cancel gives the console back; a second OK shows the
window again; on exit the console is back. Prints the front end's CPU with
the title moving, beside the same under Xvfb on the host, at the same
screen size."""

import os
import shutil
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from vmctl import Screen

from .context import CheckFailed, SkipCheck

# Wider than any screen, so the title keeps moving; the player stays on it.
PLAYLIST = ["A title far too long for the band, so it moves to and fro across the screen "
            "for as long as the window is shown",
            "Naima", "Blue in Green"]
PLAYER = "quorvant-player --advance-every 0 --playlist {}"
# Pixels differing by more than this in some channel count as different;
# no more than SAME_SHARE of those outside the title band may differ.
CHANNEL_SLACK = 24
SAME_SHARE = 0.002
CPU_SECONDS = 5
# With the programs of a sanitizer build: memory these libraries keep for
# the life of the process (SDL's console driver, Mesa under it, fontconfig).
LIBRARIES_KEEPING_MEMORY = ["libdrm.so", "libgbm.so", "libEGL", "libglapi", "_dri.so",
                            "libSDL2", "libfontconfig.so"]
# Screendumps (about 7 ms each) looked at for a title band caught half drawn.
HALF_DRAWN_SAMPLES = 100


def title_band_bottom(height):
    """The last row of the title band, as the front end lays it out, and a
    margin for the title's descenders."""
    return (height - 1) * 200 // 1152 + 4


def title_ink(screen, top):
    """How many of every seventh pixel of the title band are the title's white."""
    band = screen.rows(0, top)
    return sum(1 for i in range(0, len(band) - 2, 21)
               if band[i] > 200 and band[i + 1] > 200 and band[i + 2] > 200)


def differing(a, b, top=0):
    """How many pixels from row top down differ by more than CHANNEL_SLACK."""
    x, y = a.rows(top, a.height), b.rows(top, b.height)
    count = 0
    for i in range(0, len(x), 3):
        if (abs(x[i] - y[i]) > CHANNEL_SLACK or abs(x[i + 1] - y[i + 1]) > CHANNEL_SLACK
                or abs(x[i + 2] - y[i + 2]) > CHANNEL_SLACK):
            count += 1
    return count


def looks_like(a, b, top=0, share=SAME_SHARE):
    if (a.width, a.height) != (b.width, b.height):
        return False
    return differing(a, b, top) <= share * a.width * (a.height - top)


def catches_usr1(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("SigCgt:"):
                return (int(line.split()[1], 16) >> 9) & 1 == 1
    except OSError:
        return False
    return False


def host_picture(ctx, width, height, playlist):
    """What the headless display draws after OK, on the host."""
    runtime = tempfile.mkdtemp(prefix="runtime.", dir=ctx.work)
    snapshot = os.path.join(ctx.work, "headless.png")
    env = {"QUORVANT_RUNTIME_DIR": runtime}
    ctx.host_start([ctx.program("quorvant-player"), "--advance-every", "0", "--playlist",
                    playlist], env, os.path.join(ctx.work, "host-player.log"))
    front = ctx.host_start([ctx.program("quorvant")],
                           {**env, "QUORVANT_DISPLAY": "headless",
                            "QUORVANT_SCREEN": f"{width}x{height}",
                            "QUORVANT_SNAPSHOT": snapshot},
                           os.path.join(ctx.work, "host-frontend.log"))
    ctx.wait_for("the headless front end catches SIGUSR1", lambda: catches_usr1(front.pid), 10)
    subprocess.run([ctx.program("quorvant-remote"), "send", "ok"], env={**os.environ, **env},
                   check=True, timeout=10)
    time.sleep(1)

    def snapshot_written():
        front.send_signal(10)
        time.sleep(0.3)
        return os.path.exists(snapshot) and os.path.getsize(snapshot) > 0
    ctx.wait_for("the headless snapshot", snapshot_written, 10, interval=0.5)
    ppm = os.path.join(ctx.work, "headless.ppm")
    subprocess.run(["convert", snapshot, "-depth", "8", "ppm:" + ppm], check=True, timeout=30)
    return Screen.from_ppm(ppm), front


def xvfb_cpu(ctx, width, height, playlist):
    """The front end's CPU under Xvfb with the title moving, in % of a core."""
    if shutil.which("Xvfb") is None:
        return None
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write)
    ctx._host_procs.append(xvfb)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        raise CheckFailed("Xvfb printed no display number")
    runtime = tempfile.mkdtemp(prefix="runtime.", dir=ctx.work)
    env = {"QUORVANT_RUNTIME_DIR": runtime, "DISPLAY": ":" + display, "SDL_VIDEODRIVER": "x11",
           "QUORVANT_DISPLAY": "sdl"}
    ctx.host_start([ctx.program("quorvant-player"), "--advance-every", "0", "--playlist",
                    playlist], env, os.path.join(ctx.work, "xvfb-player.log"))
    front = ctx.host_start([ctx.program("quorvant")], env,
                           os.path.join(ctx.work, "xvfb-frontend.log"))
    time.sleep(1)
    subprocess.run([ctx.program("quorvant-remote"), "send", "ok"], env={**os.environ, **env},
                   check=True, timeout=10)
    time.sleep(1)

    return host_cpu_percent(front, CPU_SECONDS)


def host_cpu_percent(proc, seconds):
    """Share of one core a host process used over the next seconds."""
    def on_cpu():
        tasks = f"/proc/{proc.pid}/task"
        return sum(int(open(f"{tasks}/{t}/schedstat").read().split()[0])
                   for t in os.listdir(tasks))
    before, t0 = on_cpu(), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (on_cpu() - before) / 1e9 / (time.monotonic() - t0)


def run(ctx):
    if shutil.which("convert") is None:
        raise SkipCheck("ImageMagick's convert is missing (scripts/install-deps test installs it)")
    ctx.modprobe("bochs")
    ctx.modprobe("evdev")
    host_playlist = os.path.join(ctx.work, "playlist")
    with open(host_playlist, "w") as f:
        f.write("\n".join(PLAYLIST) + "\n")
    ctx.sh("printf '%s\\n' " + " ".join(f"'{t}'" for t in PLAYLIST) + " > /tmp/playlist")
    ctx.sh("printf '%s\\n' " + " ".join(f"'leak:{lib}'" for lib in LIBRARIES_KEEPING_MEMORY)
           + " > /tmp/lsan.supp")
    ctx.start("player", PLAYER.format("/tmp/playlist"))
    front = ctx.start("frontend", "quorvant",
                      {"QUORVANT_DISPLAY": "sdl", "SDL_VIDEODRIVER": "kmsdrm",
                       "LSAN_OPTIONS": "suppressions=/tmp/lsan.supp:print_suppressions=0",
                       # Mesa's driver is unloaded before the leak check: only
                       # a full stack still names the library that called it.
                       "ASAN_OPTIONS": "fast_unwind_on_malloc=0"})
    ctx.wait_for("the front end's start line",
                 lambda: "SDL driver KMSDRM" in ctx.log("frontend") or not ctx.alive(front), 30)
    if not ctx.alive(front):
        raise CheckFailed("the front end ended at start: " + ctx.log("frontend")[-600:])
    console = ctx.screen()
    console.save_png(os.path.join(ctx.work, "console-before.png"))
    width, height = console.width, console.height
    top = title_band_bottom(height) + 1

    expected, host_front = host_picture(ctx, width, height, host_playlist)

    ctx.sh("quorvant-remote send ok")
    try:
        shown = ctx.wait_for("the window after OK",
                             lambda: (lambda s: s if looks_like(s, expected, top) else None)(
                                 ctx.screen()), 20, interval=0.5)
    except CheckFailed:
        last = ctx.screen()
        last.save_png(os.path.join(ctx.work, "console-after-ok.png"))
        raise CheckFailed(f"after OK, {differing(last, expected, top)} pixels below the title "
                          f"band differ from the headless picture (see "
                          f"{ctx.work}/console-after-ok.png and headless.png)")
    shown.save_png(os.path.join(ctx.work, "console-shown.png"))

    time.sleep(0.5)
    later = ctx.screen()
    if later.rows(0, top) == shown.rows(0, top):
        raise CheckFailed("the title band is the same in two screendumps 0.5 s apart")

    # Drawn into the buffer on screen, the band is scanned out between its
    # fill and its text now and then: a flicker, caught here as a band with
    # far less of the title's white than it has.
    inks = [title_ink(ctx.screen(), top) for _ in range(HALF_DRAWN_SAMPLES)]
    if min(inks) * 4 < max(inks):
        raise CheckFailed(f"the title band showed half drawn in {sum(i * 4 < max(inks) for i in inks)}"
                          f" of {len(inks)} screendumps (white in the band: {sorted(inks)[:5]}..."
                          f" up to {max(inks)})")

    # Host figures are taken while the guest's are, to keep the check short:
    # the host's programs take well under 1 % of a core, next to nothing
    # beside the guest's.
    with ThreadPoolExecutor(1) as host:
        host_headless = host.submit(host_cpu_percent, host_front, CPU_SECONDS)
        console_cpu = ctx.cpu_percent(front, CPU_SECONDS)
        host_headless_cpu = host_headless.result()

    ctx.sh("quorvant-remote send cancel")
    ctx.wait_for("the console back after Cancel",
                 lambda: looks_like(ctx.screen(), console, 0, 0.01), 20, interval=0.5)
    ctx.sh("quorvant-remote send ok")
    ctx.wait_for("the window again after a second OK",
                 lambda: looks_like(ctx.screen(), expected, top), 20, interval=0.5)
    ctx.stop(front)
    ctx.wait_for("the console back once the front end ended",
                 lambda: looks_like(ctx.screen(), console, 0, 0.01), 10, interval=0.5)
    # A sanitizer build says what it found in the log, even at exit.
    log = ctx.log("frontend")
    if "Sanitizer" in log or "runtime error:" in log:
        raise CheckFailed("the front end's log has a sanitizer's report: " + log[-2000:])

    # The same drawing in the guest with nothing presented: the guest's
    # time is emulated (TCG runs code several times slower than the host),
    # so the console is set against it, and Xvfb against headless on the host.
    headless = ctx.start("headless", "quorvant", {"QUORVANT_DISPLAY": "headless",
                                                  "QUORVANT_SCREEN": f"{width}x{height}"})
    ctx.wait_for("the headless front end's start line",
                 lambda: "display headless" in ctx.log("headless"), 30)
    ctx.sh("quorvant-remote send ok")
    time.sleep(1)
    with ThreadPoolExecutor(1) as host:
        under_xvfb = host.submit(xvfb_cpu, ctx, width, height, host_playlist)
        headless_cpu = ctx.cpu_percent(headless, CPU_SECONDS)
        xvfb = under_xvfb.result()
    print(f"vm: CPU with the title moving at {width}x{height}, % of a core: "
          f"guest console {console_cpu:.1f} against guest headless {headless_cpu:.1f} "
          f"(ratio {console_cpu / max(headless_cpu, 0.1):.2f}); "
          + (f"host Xvfb {xvfb:.1f} against host headless {host_headless_cpu:.1f} "
             f"(ratio {xvfb / max(host_headless_cpu, 0.1):.2f})" if xvfb is not None
             else "no Xvfb on the host"), flush=True)
