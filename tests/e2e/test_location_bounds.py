"""Waits that hostile surroundings must not stretch: a settings file that is no regular file, and
a system bus that accepts a connection and then never answers."""
import os
import socket
import threading

import pytest

from location_doubles import run

SERVICES_OFF = {"ok": False, "reason": "services-off", "status": "authorized"}


class SilentBus:
    """A Unix socket that accepts every connection and answers nothing, or, with `authenticate`,
    completes the D-Bus handshake and then answers nothing (not even Hello)."""

    def __init__(self, path, authenticate):
        self.authenticate = authenticate
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(path))
        self.listener.listen(16)
        self.address = f"unix:path={path}"
        self.held = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(connection)
            if self.authenticate:
                threading.Thread(target=self.handshake, args=(connection,), daemon=True).start()

    @staticmethod
    def handshake(connection):
        replies = {b"AUTH": b"REJECTED EXTERNAL\r\n", b"NEGOTIATE_UNIX_FD": b"AGREE_UNIX_FD\r\n"}
        stream = connection.makefile("rb")
        try:
            stream.read(1)  # the credentials byte
            for line in stream:
                word = line.split()[0] if line.split() else b""
                if word == b"BEGIN":
                    return  # from here on, silence
                if word == b"AUTH" and len(line.split()) > 1 or word == b"DATA":
                    connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
                else:
                    connection.sendall(replies.get(word, b"ERROR\r\n"))
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for connection in self.held:
            connection.close()


@pytest.fixture(params=["accepts, then silent", "authenticates, then silent"])
def silent_bus(request, tmp_path):
    server = SilentBus(tmp_path / "bus", authenticate=request.param.startswith("authenticates"))
    yield server
    server.close()


@pytest.mark.parametrize("words, expected, limit", [
    (["status"], {"ok": True, "status": "authorized", "servicesEnabled": False}, 2.0),
    ([], SERVICES_OFF, 5.0),
    (["current"], SERVICES_OFF, 5.0),
])
def test_a_bus_that_never_answers_is_services_off(env, silent_bus, words, expected, limit):
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = silent_bus.address
    env.grant("location", "authorized")
    payload, elapsed, _ = run(env, *words, timeout=limit + 10)
    assert payload == expected
    assert elapsed < limit


@pytest.mark.parametrize("kind", ["fifo", "folder", "endless device", "too large"])
def test_settings_that_are_no_small_regular_file_read_as_none(env, kind):
    path = env.config / "orvane" / "platform.ini"
    path.parent.mkdir()
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "folder":
        path.mkdir()
    elif kind == "endless device":
        path.symlink_to("/dev/zero")
    else:
        path.write_text("[location]\nenabled = false\n#" + "x" * (2 << 20) + "\n")
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={env.root}/no-such-socket"
    payload, elapsed, _ = run(env, "status", timeout=20)
    assert payload == {"ok": True, "status": "notDetermined", "servicesEnabled": False}
    assert elapsed < 2
    # The calendar root comes from the same file: the default root, here empty.
    env.grant("calendar", "full")
    r = env.run("calendar-helper", "events", timeout=20)
    assert r.returncode == 0 and r.stderr == b"" and b'"events":[]' in r.stdout
