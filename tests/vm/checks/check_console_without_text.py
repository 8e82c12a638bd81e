"""A screen on which nothing was shown before the front end (no text
console on it): hiding the window leaves it black, and OK shows the window
again. The display driver is loaded again without the kernel's console on
it, and with it afterwards, so later checks find the screen as usual."""

import time

from .context import CheckFailed

# modprobe -r fails while any program still has the device open.
RELOAD = ("modprobe -r bochs && echo {} > /sys/module/drm_kms_helper/parameters/fbdev_emulation"
          " && modprobe bochs")


def shows_window(screen):
    # The window's background covers its middle; the console's is black.
    return screen.pixel(screen.width // 2, screen.height // 2) != (0, 0, 0)


def run(ctx):
    ctx.modprobe("bochs")
    ctx.sh(RELOAD.format("N"))
    try:
        ctx.sh("ls /dev/dri/card0 && ! grep -q drmfb /proc/fb")
        ctx.sh("printf '%s\\n' Naima 'Blue in Green' > /tmp/short-playlist")
        ctx.start("player", "quorvant-player --advance-every 0 --playlist /tmp/short-playlist")
        front = ctx.start("frontend", "quorvant",
                          {"QUORVANT_DISPLAY": "sdl", "SDL_VIDEODRIVER": "kmsdrm"})
        ctx.wait_for("the front end's start line",
                     lambda: "SDL driver KMSDRM" in ctx.log("frontend") or not ctx.alive(front), 30)
        if not ctx.alive(front):
            raise CheckFailed("the front end ended at start: " + ctx.log("frontend")[-600:])
        for step in range(2):
            ctx.sh("quorvant-remote send ok")
            ctx.wait_for(f"the window after OK ({step + 1})",
                         lambda: shows_window(ctx.screen()), 20, interval=0.5)
            ctx.sh("quorvant-remote send cancel")
            ctx.wait_for(f"a black screen after Cancel ({step + 1})",
                         lambda: ctx.screen().is_black(), 20, interval=0.5)
        time.sleep(0.5)
        if not ctx.screen().is_black():
            raise CheckFailed("the screen did not stay black once the window was hidden")
    finally:
        ctx.clean_up()
        ctx.sh(RELOAD.format("Y"))
