"""The three programs start in the guest: the root file system holds every
library they link against."""

from .context import CheckFailed


def run(ctx):
    for program in ("quorvant", "quorvant-player", "quorvant-remote"):
        status, out = ctx.sh(f"{program} --version", check=False)
        if status != 0:
            raise CheckFailed(f"{program} --version in the guest ended with {status}: {out.strip()}")
