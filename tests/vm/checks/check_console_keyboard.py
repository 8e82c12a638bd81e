"""The front end started from a text console leaves that console's
keyboard working: while it runs (the window shown or hidden) and after it
ended, even killed outright. SDL's console driver would turn the keyboard
off for as long as it runs, and with no way back after a crash."""

from .context import CheckFailed

VT = 2


def keyboard_mode(ctx):
    return ctx.sh(f"kbd_mode -C /dev/tty{VT}")[1].strip()


def expect_keyboard(ctx, before, when):
    # kbd_mode has no word for "off": it calls it an unknown mode.
    mode = keyboard_mode(ctx)
    if mode != before:
        raise CheckFailed(f"{when}, the console's keyboard is no longer as it was: kbd_mode "
                          f"says {mode!r}, {before!r} before")


def run(ctx):
    ctx.modprobe("bochs")
    before = keyboard_mode(ctx)
    ctx.sh("printf '%s\\n' Naima 'Blue in Green' > /tmp/vt-playlist")
    ctx.start("player", "quorvant-player --advance-every 0 --playlist /tmp/vt-playlist")
    # On its own virtual terminal, which becomes its controlling one.
    ctx.sh(f"rm -f /tmp/vt-front.pid; openvt -c {VT} -- sh -c 'echo $$ > /tmp/vt-front.pid; "
           f"exec env QUORVANT_RUNTIME_DIR={ctx.GUEST_RUNTIME} QUORVANT_DISPLAY=sdl "
           f"SDL_VIDEODRIVER=kmsdrm quorvant > /tmp/vt-front.log 2>&1'")
    pid = ctx.track(int(ctx.wait_for("the front end on the terminal",
                                     lambda: ctx.sh("cat /tmp/vt-front.pid 2>/dev/null", check=False)[1].strip(),
                                     10)))
    ctx.wait_for("the front end's start line",
                 lambda: "SDL driver KMSDRM" in ctx.sh("cat /tmp/vt-front.log")[1], 30)
    expect_keyboard(ctx, before, "with the front end running")
    ctx.sh("quorvant-remote send ok")
    ctx.wait_for("the window", lambda: not ctx.screen().is_black(), 20, interval=0.5)
    ctx.sh("quorvant-remote send cancel")
    expect_keyboard(ctx, before, "with the window hidden")
    ctx.sh(f"kill -9 {pid}; while kill -0 {pid} 2>/dev/null; do sleep 0.1; done")
    expect_keyboard(ctx, before, "after the front end was killed")
