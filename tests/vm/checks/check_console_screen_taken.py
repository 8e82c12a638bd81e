"""Another program holding the screen (DRM master): the front end on the
console ends at start with one line that says what to look at, instead of
asking about DISPLAY."""

from .context import CheckFailed


def run(ctx):
    ctx.modprobe("bochs")
    # modetest shows its colour bars and keeps the screen for as long as it
    # waits for a key.
    _, out = ctx.sh("modetest -M bochs-drm -c | awk '$3 == \"connected\" {print $1; exit}'")
    connector = out.strip()
    # Its key is read from a pipe nobody writes to; exec, so that the pid
    # stopped after the check is modetest's own.
    ctx.sh("rm -f /tmp/no-key && mkfifo /tmp/no-key")
    ctx.start("holder", f"sh -c 'exec modetest -M bochs-drm -s {connector}:1024x768 "
                        f"<>/tmp/no-key'")
    ctx.wait_for("modetest holding the screen",
                 lambda: ctx.sh("pidof modetest", check=False)[0] == 0, 10)
    _, out = ctx.sh("QUORVANT_DISPLAY=sdl SDL_VIDEODRIVER=kmsdrm timeout 30 quorvant "
                    ">/tmp/taken.log 2>&1; echo STATUS=$?; grep '^quorvant:' /tmp/taken.log", 40)
    status = int(out.split("STATUS=")[1].split()[0])
    out = out.split("STATUS=")[1].split("\n", 1)[-1]
    if status != 1:
        raise CheckFailed(f"with the screen held, the front end ended with {status}, not 1: {out}")
    if "/dev/dri" not in out or "hold the screen" not in out:
        raise CheckFailed(f"with the screen held, the front end said: {out.strip()!r}")
