"""Debian's GeoClue 2.6 for the end-to-end tests, on the private bus that stands in for the system
bus: the daemon under `unshare --mount` with the test's configuration bind-mounted over
/etc/geoclue/geoclue.conf (the only file it reads), its network lookup answered by a loopback
service with a fixed position, and small agents of the tests' own (fixtures/geoclue_agent.py).
Every process is stopped by its id."""
import http.server
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import time

import pytest

import location_doubles

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
GEOCLUE = pathlib.Path("/usr/libexec/geoclue")
CONFIGURATION = pathlib.Path("/etc/geoclue/geoclue.conf")
# Where the loopback lookup puts the user: Place Bellecour. GeoClue blurs a position that came
# without Wi-Fi networks to the city, so tests compare within the accuracy it reports.
POSITION = {"lat": 45.7578, "lng": 4.832, "accuracy": 900.0}

# Only the network lookup: the other sources need hardware or services that a test has not.
CONFIGURATION_TEXT = """[agent]
whitelist=orvane-test-agent
[network-nmea]
enable=false
[3g]
enable=false
[cdma]
enable=false
[modem-gps]
enable=false
[compass]
enable=false
[wifi]
enable=true
url={url}
submit-data=false
"""


def unavailable():
    """Why this machine cannot run GeoClue for a test, or None."""
    if not GEOCLUE.exists() or not CONFIGURATION.exists():
        return "GeoClue 2 is not installed (scripts/setup installs geoclue-2.0)"
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        return "a private mount namespace for GeoClue's configuration needs root and unshare"
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True)
    if probe.returncode != 0:
        return f"this machine gives no mount namespace: {probe.stderr.decode(errors='replace').strip()}"
    return None


class NetworkLookup(location_doubles.LoopbackServer):
    """GeoClue's network lookup service: answers every request with POSITION after `delay` seconds
    and counts the requests."""

    def __init__(self):
        self.delay, self.requests = 0.0, 0
        super().__init__(NetworkLookupHandler)

    @property
    def url(self):
        return f"{self.base}/v1/geolocate"


class NetworkLookupHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.server.requests += 1
        time.sleep(self.server.delay)
        body = json.dumps({"location": {"lat": POSITION["lat"], "lng": POSITION["lng"]},
                           "accuracy": POSITION["accuracy"]}).encode()
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass  # GeoClue went away while waiting

    def log_message(self, *args):
        pass


class GeoClue:
    """The daemon and its agents on the private bus `bus` (location_doubles.Bus)."""

    def __init__(self, bus, lookup):
        self.bus, self.lookup = bus, lookup
        self.daemon = None
        self.agents = []

    def start(self, extra=""):
        """Starts the daemon with the tests' configuration and `extra` appended (application
        sections); returns once it owns its name."""
        configuration = self.bus.root / "geoclue.conf"
        configuration.write_text(CONFIGURATION_TEXT.format(url=self.lookup.url) + extra)
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address, GIO_USE_NETWORK_MONITOR="base")
        script = f'mount --bind "$1" {CONFIGURATION} && exec {GEOCLUE} --timeout=0'
        with open(self.bus.root / "geoclue.log", "wb") as log:
            # unshare and sh exec in turn, so the id is the daemon's own.
            self.daemon = subprocess.Popen(["unshare", "--mount", "sh", "-c", script, "sh", str(configuration)],
                                           env=env, stdout=log, stderr=log)
        connection = self.bus.connection()
        deadline = time.monotonic() + 30
        while not connection.name_has_owner("org.freedesktop.GeoClue2"):
            assert self.daemon.poll() is None, (self.bus.root / "geoclue.log").read_text()
            assert time.monotonic() < deadline, "GeoClue did not take its name"
            time.sleep(0.05)

    def agent(self, level, wait=True):
        """An agent with MaxAccuracyLevel `level`; with `wait`, returns once GeoClue has taken it."""
        agent = subprocess.Popen([sys.executable, str(FIXTURES / "geoclue_agent.py"), self.bus.address, str(level)],
                                 stdout=subprocess.PIPE, text=True)
        self.agents.append(agent)
        if wait:
            ready, _, _ = select.select([agent.stdout], [], [], 30)
            line = agent.stdout.readline().strip() if ready else "no answer"
            assert line == "registered", line
        return agent

    def kill(self):
        self.daemon.kill()
        self.daemon.wait(timeout=30)

    def stop(self):
        for process in [*self.agents, self.daemon]:
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(timeout=30)
            if process is not None and process.stdout is not None:
                process.stdout.close()


@pytest.fixture
def lookup():
    server = NetworkLookup()
    yield server
    server.shutdown()
    server.server_close()


@pytest.fixture
def geoclue(bus, lookup):
    """GeoClue on the test's bus, not started yet; skipped where the machine cannot run it."""
    reason = unavailable()
    if reason:
        pytest.skip(reason)
    service = GeoClue(bus, lookup)
    yield service
    service.stop()
