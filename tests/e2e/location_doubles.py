"""Stand-ins for the platform services that location-helper talks to: a private message bus in
the place of the system bus, with a GeoClue2 mock on it, and a loopback HTTP server answering as
Nominatim; the pytest fixtures built on them. Used by the end-to-end tests and the latency
benchmark."""
import http.server
import json
import os
import pathlib
import subprocess
import sys
import threading
import time

import dbus
import pytest

from conftest import start_private_bus

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
MOCK_TEMPLATE = FIXTURES / "geoclue2_mock.py"
MANAGER = "/org/freedesktop/GeoClue2/Manager"
CLIENT = "/org/freedesktop/GeoClue2/Client/1"
LYON = {"name": "Bellecour", "display_name": "Place Bellecour, Lyon, France",
        "address": {"city": "Lyon", "county": "Rhône", "state": "Auvergne-Rhône-Alpes"}}


class Bus:
    """A private message bus that stands in for the system bus, with an optional GeoClue2 mock."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.daemon, self.address = start_private_bus(root)
        self.mock = None

    def geoclue(self, **parameters):
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.mock = subprocess.Popen([sys.executable, "-m", "dbusmock", "-t", str(MOCK_TEMPLATE),
                                      "-p", json.dumps(parameters), "-l", str(self.root / "mock.log")],
                                     env=env, stdout=subprocess.DEVNULL)
        connection = self.connection()
        deadline = time.monotonic() + 30
        while not connection.name_has_owner("org.freedesktop.GeoClue2"):
            assert time.monotonic() < deadline, "the GeoClue2 mock did not start"
            time.sleep(0.05)

    def connection(self):
        return dbus.bus.BusConnection(self.address)

    def client_properties(self):
        client = self.connection().get_object("org.freedesktop.GeoClue2", CLIENT)
        return client.GetAll("org.freedesktop.GeoClue2.Client", dbus_interface=dbus.PROPERTIES_IFACE)

    def calls(self, path=CLIENT):
        mock = self.connection().get_object("org.freedesktop.GeoClue2", path)
        return [str(call[1]) for call in mock.GetCalls(dbus_interface="org.freedesktop.DBus.Mock")]

    def stop(self):
        for process in (self.mock, self.daemon):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()


class LoopbackServer(http.server.ThreadingHTTPServer):
    """An HTTP server on a free loopback port, serving from a thread of its own; `base` is its
    address."""

    daemon_threads = True

    def __init__(self, handler):
        super().__init__(("127.0.0.1", 0), handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def base(self):
        return f"http://127.0.0.1:{self.server_address[1]}"


class Nominatim(LoopbackServer):
    """Answers every request with `status`, `body` (and a Content-Length unless `stream`), after
    `delay` seconds; keeps the request paths and User-Agent headers."""

    def __init__(self):
        self.status, self.body, self.delay, self.stream = 200, json.dumps(LYON).encode(), 0.0, False
        self.requests = []
        super().__init__(NominatimHandler)


class NominatimHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        server = self.server
        server.requests.append((self.path, self.headers.get("User-Agent", "")))
        time.sleep(server.delay)
        try:
            self.send_response(server.status)
            self.send_header("Content-Type", "application/json")
            if not server.stream:
                self.send_header("Content-Length", str(len(server.body)))
            self.end_headers()
            self.wfile.write(server.body)
        except OSError:
            pass  # the helper stopped reading, as it should after its limit

    def log_message(self, *args):
        pass


@pytest.fixture
def bus(tmp_path):
    b = Bus(tmp_path)
    yield b
    b.stop()


@pytest.fixture
def nominatim():
    server = Nominatim()
    yield server
    server.shutdown()
    server.server_close()


@pytest.fixture
def place(env, bus, nominatim):
    """An environment where GeoClue2 is on the bus, the geocoder is local, and access granted."""
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
    # Libraries that are asked to chatter must still leave stdout to the payload and stderr empty.
    env.vars.update(G_MESSAGES_DEBUG="all", G_DBUS_DEBUG="all")
    env.settings(f"[location]\ngeocoder = {nominatim.base}\n")
    env.grant("location", "authorized")
    return env


def run(env, *words, timeout=60):
    """Runs the helper and checks what every run promises: one line, exit 0, silent stderr."""
    started = time.monotonic()
    r = env.run("location-helper", *words, timeout=timeout)
    elapsed = time.monotonic() - started
    assert r.returncode == 0, (r.returncode, r.stderr[-3000:])
    assert r.stderr == b""
    assert r.stdout.endswith(b"\n") and r.stdout.count(b"\n") == 1
    return json.loads(r.stdout), elapsed, r.stdout
