"""A qemu guest driven from the host: its serial console is a shell the
host types commands into, its QMP socket reads the screen. Every wait has a
deadline; the qemu process is stopped by the pid it was started with."""

import json
import os
import re
import signal
import socket
import struct
import subprocess
import time
import zlib


class GuestError(Exception):
    pass


class Screen:
    """One screendump: width, height and packed RGB bytes, top row first."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(path):
        data = open(path, "rb").read()
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if header is None or header.group(3) != b"255":
            raise GuestError(f"{path}: not an 8-bit P6 picture")
        width, height = int(header.group(1)), int(header.group(2))
        rgb = data[header.end():]
        if len(rgb) < width * height * 3:
            raise GuestError(f"{path}: {len(rgb)} bytes of pixels for {width}x{height}")
        return Screen(width, height, rgb[: width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i : i + 3])

    def rows(self, top, bottom):
        """The bytes of rows top..bottom-1."""
        return self.rgb[top * self.width * 3 : bottom * self.width * 3]

    def save_png(self, path):
        """For a person to look at when a check fails."""
        raw = b"".join(b"\x00" + self.rgb[y * self.width * 3 : (y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))
        return path

    def is_black(self):
        return not any(self.rgb)


class Guest:
    def __init__(self, kernel, initrd, workdir, log=print):
        self.workdir, self.log = workdir, log
        self.serial_path = os.path.join(workdir, "serial.sock")
        self.qmp_path = os.path.join(workdir, "qmp.sock")
        for path in (self.serial_path, self.qmp_path):
            if os.path.exists(path):
                os.unlink(path)
        self.console = open(os.path.join(workdir, "console.log"), "wb")
        # KVM is not used: on these machines it is a nested software backend
        # on which the guest never gets past the decompressor. Nehalem keeps
        # AVX2 away from Mesa's software renderer, which is far slower with it
        # under emulation.
        args = ["qemu-system-x86_64", "-nodefaults", "-no-user-config",
                "-accel", "tcg,thread=multi", "-cpu", "Nehalem", "-smp", "2", "-m", "2048",
                "-kernel", kernel, "-initrd", initrd,
                "-append", "console=ttyS0 quiet rdinit=/init panic=-1",
                "-no-reboot", "-display", "none", "-vga", "std",
                "-chardev", f"socket,id=ser0,path={self.serial_path},server=on,wait=on",
                "-serial", "chardev:ser0",
                "-qmp", f"unix:{self.qmp_path},server=on,wait=off"]
        self.started = time.monotonic()
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.console,
                                     stderr=subprocess.STDOUT)
        self.buffer = b""
        self.qmp = None
        self.serial = self._connect(self.serial_path, 20)

    def _connect(self, path, seconds):
        deadline = time.monotonic() + seconds
        while True:
            if self.proc.poll() is not None:
                raise GuestError(f"qemu ended with status {self.proc.returncode} before {path} "
                                 f"opened; see {self.console.name}")
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(path)
                return s
            except OSError as e:
                s.close()
                if time.monotonic() > deadline:
                    raise GuestError(f"cannot connect to {path}: {e.strerror}")
                time.sleep(0.05)

    def _read_until(self, pattern, seconds):
        rx = re.compile(pattern)
        deadline = time.monotonic() + seconds
        while True:
            m = rx.search(self.buffer)
            if m:
                out = self.buffer[: m.start()]
                self.buffer = self.buffer[m.end():]
                return out.decode(errors="replace"), m
            left = deadline - time.monotonic()
            if left <= 0:
                raise GuestError(f"the guest did not print {pattern!r} within {seconds} s; "
                                 f"last output: {self.buffer[-300:]!r}")
            self.serial.settimeout(left)
            try:
                data = self.serial.recv(65536)
            except socket.timeout:
                continue
            if not data:
                raise GuestError("the guest's serial console closed")
            self.console.write(data)
            self.console.flush()
            self.buffer += data

    def boot(self, seconds=120):
        _, m = self._read_until(rb"GUEST-READY uptime=([0-9.]+)", seconds)
        self._read_until(rb"# ", 30)
        # No echo and no prompt: what a command prints is all that comes back.
        self.sh("stty -echo; PS1=''", seconds=10)
        return time.monotonic() - self.started

    def sh(self, command, seconds=60, check=True):
        """Runs one shell command line in the guest; its output and status."""
        tag = b"DONE%d" % (time.monotonic_ns() % 10**9)
        self.serial.sendall(command.encode() + b"; echo " + tag + b" status=$?\n")
        out, m = self._read_until(tag + rb" status=(\d+)\r?\n", seconds)
        status = int(m.group(1))
        out = out.replace("\r\n", "\n")
        if check and status != 0:
            raise GuestError(f"in the guest, {command!r} ended with status {status}: "
                             f"{out.strip()[-500:]}")
        return status, out

    def _qmp(self, execute, **arguments):
        if self.qmp is None:
            self.qmp = self._connect(self.qmp_path, 10)
            self.qmp.settimeout(20)
            self.qmp_file = self.qmp.makefile("rwb")
            json.loads(self.qmp_file.readline())
            self._qmp_send({"execute": "qmp_capabilities"})
        return self._qmp_send({"execute": execute, "arguments": arguments})

    def _qmp_send(self, request):
        self.qmp_file.write(json.dumps(request).encode() + b"\n")
        self.qmp_file.flush()
        while True:
            line = self.qmp_file.readline()
            if not line:
                raise GuestError("qemu closed its QMP socket")
            reply = json.loads(line)
            if "error" in reply:
                raise GuestError(f"qemu refused {request['execute']}: {reply['error']}")
            if "return" in reply:
                return reply["return"]

    def screen(self):
        path = os.path.join(self.workdir, "screen.ppm")
        self._qmp("screendump", filename=path)
        return Screen.from_ppm(path)

    def stop(self, seconds=20):
        """Powers the guest off; kills its qemu (that pid only) if it hangs."""
        if self.proc.poll() is None:
            try:
                self.serial.sendall(b"touch /tmp/poweroff; exit\n")
                self.proc.wait(seconds)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.send_signal(signal.SIGKILL)
                self.proc.wait(10)
        self.console.close()
