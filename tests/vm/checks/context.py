"""What a guest check is given: the booted guest, the programs on the host,
and processes on both sides that it starts and that are stopped by pid
after it, whatever happened."""

import os
import signal
import subprocess
import time


class CheckFailed(Exception):
    pass


class SkipCheck(Exception):
    pass


class Context:
    # Where the programs inside the guest find each other.
    GUEST_RUNTIME = "/run/quorvant"

    def __init__(self, guest, bin_dir, work):
        self.guest, self.bin_dir, self.work = guest, bin_dir, work
        self._guest_pids = []
        self._host_procs = []
        self._modules = set()
        guest.sh(f"mkdir -p -m 700 {self.GUEST_RUNTIME}; "
                 f"export QUORVANT_RUNTIME_DIR={self.GUEST_RUNTIME}")

    # The guest

    def sh(self, command, seconds=60, check=True):
        return self.guest.sh(command, seconds, check)

    def modprobe(self, module, options=""):
        """Loads a kernel module once per boot."""
        if module not in self._modules:
            self.sh(f"modprobe {module} {options}")
            self._modules.add(module)

    def start(self, name, command, env=None):
        """Starts a command in the guest's background; its pid. Output goes
        to /tmp/NAME.log in the guest (log(name) reads it)."""
        assignments = " ".join(f"{k}='{v}'" for k, v in (env or {}).items())
        _, out = self.sh(f"env {assignments} {command} >/tmp/{name}.log 2>&1 & echo PID=$!")
        pid = int(out.split("PID=")[-1].split()[0])
        self._guest_pids.append(pid)
        return pid

    def track(self, pid):
        """A guest process started some other way, stopped like those of start()."""
        self._guest_pids.append(pid)
        return pid

    def log(self, name):
        return self.sh(f"cat /tmp/{name}.log", check=False)[1]

    def alive(self, pid):
        return self.sh(f"kill -0 {pid}", check=False)[0] == 0

    def stop(self, pid, seconds=5):
        """SIGTERM to that pid, SIGKILL if it is still there after seconds."""
        if pid in self._guest_pids:
            self._guest_pids.remove(pid)
        self.sh(f"kill {pid} 2>/dev/null; for i in $(seq {seconds * 10}); do "
                f"kill -0 {pid} 2>/dev/null || break; sleep 0.1; done; "
                f"kill -9 {pid} 2>/dev/null; wait {pid} 2>/dev/null; true", seconds + 10)

    def cpu_nanoseconds(self, pid):
        """Time all threads of a guest process have run so far (the
        scheduler's count, finer than the clock ticks of /proc/PID/stat)."""
        _, out = self.sh(f"cat /proc/{pid}/task/*/schedstat")
        return sum(int(line.split()[0]) for line in out.splitlines() if line.strip())

    def cpu_percent(self, pid, seconds):
        """Share of one core the process used over the next seconds."""
        before, t0 = self.cpu_nanoseconds(pid), time.monotonic()
        time.sleep(seconds)
        after, t1 = self.cpu_nanoseconds(pid), time.monotonic()
        return 100.0 * (after - before) / 1e9 / (t1 - t0)

    def screen(self):
        return self.guest.screen()

    # The host

    def host_start(self, argv, env=None, log=None):
        """Starts a program on the host; stopped by its pid after the check."""
        out = open(log, "wb") if log else subprocess.DEVNULL
        proc = subprocess.Popen(argv, env={**os.environ, **(env or {})},
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self._host_procs.append(proc)
        return proc

    def host_stop(self, proc):
        if proc in self._host_procs:
            self._host_procs.remove(proc)
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGKILL)
                proc.wait(5)

    def program(self, name):
        return os.path.join(self.bin_dir, name)

    # Both

    @staticmethod
    def wait_for(what, predicate, seconds, interval=0.2):
        """predicate() until it returns something true; fails after seconds."""
        deadline = time.monotonic() + seconds
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise CheckFailed(f"{what}: not within {seconds} s")
            time.sleep(interval)

    def clean_up(self):
        for pid in list(self._guest_pids):
            self.stop(pid)
        for proc in list(self._host_procs):
            self.host_stop(proc)
