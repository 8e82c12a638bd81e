"""The TV's remote over HDMI-CEC, with the kernel's vivid driver: its
emulated HDMI input (/dev/cec0) plays the TV, its output (/dev/cec1) is the
box. From the TV side, Select shows the front end's window on the console;
Select, Down and Select enter the playlist and play its second row (the
title band changes to it); Back leaves the playlist and Back again hides
the window. The TV reads the box's OSD name as Quorvant. An address
someone clears is claimed again. With the cec source stopped, evdev on the
adapter's own input device takes the buttons the kernel passes on: Select
shows the window again. Last, with the TV's display gone (vivid cannot
bring its address back), the source says so once and keeps running."""

import os

from .check_console_display import looks_like, title_band_bottom
from .context import CheckFailed

# Short titles, so the band holds still and changes only with the title.
PLAYLIST = ["Naima", "Blue in Green", "So What"]
VIVID = "n_devs=1 num_inputs=1 input_types=3 num_outputs=1 output_types=1"
TV, BOX = "/dev/cec0", "/dev/cec1"


def press(ctx, button):
    """A button of the TV's remote: pressed, then released."""
    ctx.sh(f"cec-ctl -s -d {TV} -t4 --user-control-pressed ui-cmd={button} >/dev/null && "
           f"cec-ctl -s -d {TV} -t4 --user-control-released >/dev/null", 30)


def band(screen):
    return screen.rows(0, title_band_bottom(screen.height) + 1)


def has_title(rows):
    """Something is drawn in the band: not all of it one colour."""
    return any(rows[i:i + 3] != rows[0:3] for i in range(0, len(rows), 3))


def run(ctx):
    ctx.modprobe("bochs")
    ctx.modprobe("evdev")
    ctx.modprobe("vivid", VIVID)
    ctx.wait_for("vivid's CEC adapters", lambda: ctx.sh(f"test -e {BOX}", check=False)[0] == 0, 10)

    ctx.sh("printf '%s\\n' " + " ".join(f"'{t}'" for t in PLAYLIST) + " > /tmp/cec-playlist")
    ctx.start("cec-player", "quorvant-player --advance-every 0 --playlist /tmp/cec-playlist")
    front = ctx.start("cec-frontend", "quorvant",
                      {"QUORVANT_DISPLAY": "sdl", "SDL_VIDEODRIVER": "kmsdrm"})
    ctx.wait_for("the front end's start line",
                 lambda: "SDL driver KMSDRM" in ctx.log("cec-frontend") or not ctx.alive(front), 30)
    if not ctx.alive(front):
        raise CheckFailed("the front end ended at start: " + ctx.log("cec-frontend")[-600:])
    console = ctx.screen()

    remote = ctx.start("cec-remote", f"quorvant-remote cec --device {BOX}")
    ctx.sh(f"cec-ctl -s -d {TV} --tv >/dev/null", 30)
    ctx.wait_for("the box's Playback address",
                 lambda: "the TV can reach us" in ctx.log("cec-remote") or not ctx.alive(remote),
                 20)
    if not ctx.alive(remote):
        raise CheckFailed("quorvant-remote cec ended: " + ctx.log("cec-remote")[-600:])

    _, name = ctx.sh(f"cec-ctl -s -d {TV} --give-osd-name -t4", 30)
    if "Quorvant" not in name:
        raise CheckFailed(f"the TV reads the OSD name as: {name.strip()[-300:]}")

    press(ctx, "select")
    shown = ctx.wait_for("the window after Select",
                         lambda: (lambda s: s if not looks_like(s, console, 0, 0.01) else None)(
                             ctx.screen()), 20, interval=0.5)
    shown.save_png(os.path.join(ctx.work, "cec-shown.png"))

    first = ctx.wait_for("the first title", lambda: (lambda b: b if has_title(b) else None)(
        band(ctx.screen())), 20, interval=0.5)

    press(ctx, "select")
    press(ctx, "down")
    press(ctx, "select")
    played = ctx.wait_for("the second row's title after Select, Down and Select",
                          lambda: (lambda s: s if band(s) != first else None)(ctx.screen()),
                          20, interval=0.5)
    played.save_png(os.path.join(ctx.work, "cec-played.png"))

    press(ctx, "back")
    press(ctx, "back")
    try:
        ctx.wait_for("the console back after Back",
                     lambda: looks_like(ctx.screen(), console, 0, 0.01), 20, interval=0.5)
    except CheckFailed as failure:
        ctx.screen().save_png(os.path.join(ctx.work, "cec-after-back.png"))
        raise CheckFailed(f"{failure} (see {ctx.work}/cec-after-back.png; the remote said: "
                          + ctx.log("cec-remote")[-400:] + ")")
    log = ctx.log("cec-remote")
    if "dropped" in log or "cannot" in log:
        raise CheckFailed("the remote said: " + log[-600:])

    ctx.sh(f"cec-ctl -s -d {BOX} --clear >/dev/null", 30)
    ctx.wait_for("the address claimed again after it was cleared",
                 lambda: ctx.log("cec-remote").count("the TV can reach us") == 2, 20)
    _, name = ctx.sh(f"cec-ctl -s -d {TV} --give-osd-name -t4", 30)
    if "Quorvant" not in name:
        raise CheckFailed(f"after the claim again the TV reads: {name.strip()[-300:]}")

    # The address claimed stays with the adapter; its input device is named
    # like the adapter's HDMI output.
    ctx.stop(remote)
    _, device = ctx.sh("for d in /sys/class/input/event*; do grep -q vid-out \"$d/device/name\" "
                       "&& echo /dev/input/${d##*/}; done", check=False)
    devices = [word for word in device.split() if word.startswith("/dev/input/event")]
    if not devices:
        raise CheckFailed("no input device for the CEC adapter: "
                          + ctx.sh("cat /sys/class/input/event*/device/name", check=False)[1])
    evdev = ctx.start("cec-evdev", f"quorvant-remote evdev {devices[0]}")
    ctx.wait_for("evdev to open the adapter's input device",
                 lambda: ctx.sh(f"ls -l /proc/{evdev}/fd | grep -q /dev/input", check=False)[0]
                 == 0, 10)
    press(ctx, "select")
    ctx.wait_for("the window after Select through evdev",
                 lambda: not looks_like(ctx.screen(), console, 0, 0.01), 20, interval=0.5)
    ctx.stop(evdev)

    remote = ctx.start("cec-remote-2", f"quorvant-remote cec --device {BOX}")
    ctx.wait_for("the cec source again",
                 lambda: "the TV can reach us" in ctx.log("cec-remote-2"), 20)
    ctx.sh("for v in /dev/video*; do v4l2-ctl -d $v -C display_present >/dev/null 2>&1 && "
           "v4l2-ctl -d $v -c display_present=0; done; true")
    ctx.wait_for("the line that no TV is there",
                 lambda: "is not connected to a TV; waiting" in ctx.log("cec-remote-2"), 20)
    if not ctx.alive(remote):
        raise CheckFailed("the cec source ended without a TV: " + ctx.log("cec-remote-2")[-400:])
