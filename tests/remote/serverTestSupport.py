"""A command client written from the protocol tables alone (raw sockets, no
code of the program), and the real program started headless with its
command server on a free loopback port, each instance in its own home."""

import os
import queue
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

BINARY = os.environ.get("VORSA_BINARY", "")

# Request codes
LOG_IN, LOG_OUT, RUN, CANCEL, POLL, PROFILE_LIST, RESTART_PROGRAM, RESTART_SERVER, MESSAGE_RECEIVED = range(9)
# Answer codes
CANCELLED, MESSAGE, LOGIN_OK, NAME_IN_USE, VERSION_TOO_OLD, NOT_WHITELISTED, BLACKLISTED, BANNED = 3, 8, 9, 10, 11, 12, 13, 14
RUN_BEGINS, RUN_IN_PROGRESS, RUN_STARTED, RUN_FINISHED, PROFILE_MISSING, NOTHING_PENDING, KICKED = 15, 16, 17, 18, 19, 20, 21
SERVER_RESTARTING, PROGRAM_RESTARTING, SHUTTING_DOWN, LIST_FOLLOWS, LIST_FAILED, ACCEPTED = 22, 23, 24, 25, 26, 28
BLOCKED, NO_PERMISSION, TOO_SOON, RUN_ERROR, KEEP_ALIVE = 30, 31, 32, 33, -1


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Closed(Exception):
    pass


class Client:
    """One connection, speaking integers (4 bytes, little-endian) and CR LF lines."""

    def __init__(self, port, timeout=15):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.timeout = timeout
        self.buf = b""
        self.name = None
        self.claimed_ip = "10.1.2.3"

    def close(self):
        self.sock.close()

    def send(self, *parts):
        data = b""
        for p in parts:
            data += struct.pack("<i", p) if isinstance(p, int) else p.encode() + b"\r\n"
        self.sock.sendall(data)

    def _fill(self, n=None, timeout=None):
        self.sock.settimeout(timeout or self.timeout)
        while (n is not None and len(self.buf) < n) or (n is None and b"\n" not in self.buf):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Closed()
            self.buf += chunk

    def read_int(self, timeout=None):
        self._fill(4, timeout)
        v = struct.unpack("<i", self.buf[:4])[0]
        self.buf = self.buf[4:]
        return v

    def read_line(self, timeout=None):
        self._fill(None, timeout)
        line, self.buf = self.buf.split(b"\n", 1)
        assert line.endswith(b"\r"), "lines end with CR LF"
        return line[:-1].decode()

    def nothing_within(self, seconds):
        """True when no byte arrives within the time (and the connection stays open)."""
        try:
            self._fill(len(self.buf) + 1, seconds)
        except socket.timeout:
            return True
        return False

    def closed_within(self, seconds):
        deadline = time.time() + seconds
        try:
            while time.time() < deadline:
                self._fill(len(self.buf) + 1, max(0.05, deadline - time.time()))
                self.buf = b""
        except (Closed, ConnectionResetError):
            # A reset is a close too: the server drops a connection with unread data in it that way.
            return True
        except socket.timeout:
            return False
        return False

    def login(self, name, version="1.0.1"):
        """The answer code, and the session id text after a 9."""
        self.send(LOG_IN, self.claimed_ip, name, version)
        code = self.read_int()
        if code == LOGIN_OK:
            self.name = name
            return code, self.read_line()
        return code, None

    def request(self, code, *lines):
        """A request that carries the client's IP line and name after its own lines."""
        self.send(code, *lines, self.claimed_ip, self.name)


class Home:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vorsa-server-test-")
        self.data = os.path.join(self.dir, "config", "Vorsa")
        os.makedirs(self.data)
        os.makedirs(os.path.join(self.dir, "runtime"), mode=0o700)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self):
        env = dict(os.environ)
        env.update(XDG_CONFIG_HOME=os.path.join(self.dir, "config"), XDG_RUNTIME_DIR=os.path.join(self.dir, "runtime"),
                   HOME=self.dir, LANG="C.UTF-8", LANGUAGE="en")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def add_profile(self, name, source=None, slow_seconds=0, **keys):
        """A profile copying its own source folder (one file); slow ones wait in a program before the run."""
        src = source or os.path.join(self.dir, "src-" + name)
        if source is None:
            os.makedirs(src, exist_ok=True)
            with open(os.path.join(src, "a.txt"), "w") as f:
                f.write("x")
        keys.setdefault("destinationdir", os.path.join(self.dir, "dst-" + name))
        with open(os.path.join(self.data, "profiles.dat"), "a") as f:
            f.write("[%s]\nsourcedir=%s\n" % (name, src))
            for k, v in keys.items():
                f.write("%s=%s\n" % (k, v))
        if slow_seconds:
            with open(os.path.join(self.data, name + ".rbp.dat"), "w") as f:
                f.write("/bin/sleep,%d,0,1,0\r\n" % slow_seconds)

    def write(self, name, text):
        with open(os.path.join(self.data, name), "w") as f:
            f.write(text)

    def read(self, name):
        try:
            with open(os.path.join(self.data, name)) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def system_log(self):
        return self.read("system.log")


class Instance:
    """The program, headless, with "-startserver"; its protocol is read from standard output."""

    def __init__(self, home, *args, port=None, wait=True):
        self.home = home
        self.port = port or free_port()
        self.lines = []
        self.new_lines = queue.Queue()
        self.stderr_path = os.path.join(home.dir, "stderr-%d.txt" % self.port)
        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([BINARY, "-headless", "-startserver", str(self.port), *args], env=home.env(),
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if wait:
            self.wait_line("Server listening on port %d started" % self.port)

    def _read(self):
        for raw in self.proc.stdout:
            text = raw.decode(errors="replace").rstrip("\n")
            self.lines.append(text)
            self.new_lines.put(text)

    def wait_line(self, text, timeout=20):
        """Waits for a protocol line holding the text (earlier lines count too)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if any(text in l for l in self.lines):
                return next(l for l in self.lines if text in l)
            time.sleep(0.05)
        raise AssertionError("no protocol line with %r; got:\n%s" % (text, "\n".join(self.lines)))

    def has_line(self, text):
        return any(text in l for l in self.lines)

    def console(self, command):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def hand_over(self, *args):
        """A second start of the program: hands its arguments to this instance."""
        return subprocess.run([BINARY, *args], env=self.home.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=40)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.reader.join(10)
        self.proc.stdout.close()
        return self.proc.returncode


class ServerTest(unittest.TestCase):
    """Each test gets its own home; instances and clients are cleaned up after it."""

    def setUp(self):
        if not BINARY:
            self.skipTest("VORSA_BINARY is not set")
        self.home = Home()
        self.instances = []
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        try:
            for i in self.instances:
                # A clean close: 0, or 2 after a run that failed or was cancelled (never a crash or a sanitizer report).
                rc = i.stop()
                with open(i.stderr_path, errors="replace") as f:
                    self.assertIn(rc, (0, 2), f.read()[-4000:])
        finally:
            self.home.remove()

    def start(self, *args, **kw):
        inst = Instance(self.home, *args, **kw)
        self.instances.append(inst)
        return inst

    def client(self, inst, name=None):
        c = Client(inst.port)
        self.clients.append(c)
        if name:
            code, _ = c.login(name)
            self.assertEqual(code, LOGIN_OK)
        return c


def main():
    unittest.main(verbosity=2)
