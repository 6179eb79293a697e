"""location-helper against Debian's GeoClue 2.6 on a private system bus (geoclue_harness.py): a fix
and its name, the desktop's agent and location switch, the configuration, and GeoClue going away.
The python-dbusmock tests (test_location.py) keep what the real daemon cannot be made to do."""
import json
import os
import subprocess
import time

import pytest

from conftest import BIN, BUNDLE_ID
from geoclue_harness import POSITION, geoclue, lookup  # noqa: F401 (fixtures)
from location_doubles import bus, nominatim, place, run  # noqa: F401 (fixtures)

GNOME_SWITCH = "[org/gnome/system/location]\nenabled={}\n"


def assert_located(payload):
    # GeoClue blurs a position found without Wi-Fi networks within the accuracy it then reports.
    assert payload["ok"] is True and payload["accuracy"] >= POSITION["accuracy"]
    spread = payload["accuracy"] / 111_000 + 1e-9
    assert abs(payload["latitude"] - POSITION["lat"]) <= spread
    assert abs(payload["longitude"] - POSITION["lng"]) <= spread * 2
    assert payload["name"] == "Lyon, Auvergne-Rhône-Alpes"


def gnome_settings(env, enabled=None, on_gnome=False):
    """GSettings from a key file in the test's home: GNOME's location switch when `enabled` is
    given, and the desktop named GNOME when `on_gnome`."""
    env.vars["GSETTINGS_BACKEND"] = "keyfile"
    if enabled is not None:
        keyfile = env.config / "glib-2.0" / "settings" / "keyfile"
        keyfile.parent.mkdir(parents=True)
        keyfile.write_text(GNOME_SWITCH.format(enabled))
    if on_gnome:
        env.vars["XDG_CURRENT_DESKTOP"] = "GNOME"


def start_helper(env):
    return subprocess.Popen([str(BIN / "location-helper")], env=env.vars, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def finish(helper, timeout):
    stdout, stderr = helper.communicate(timeout=timeout)
    assert helper.returncode == 0 and stderr == b""
    assert stdout.endswith(b"\n") and stdout.count(b"\n") == 1
    return json.loads(stdout)


@pytest.mark.parametrize("desktop", ["no desktop switch", "GNOME's switch on"])
def test_a_fix_and_its_place_name(place, geoclue, lookup, nominatim, desktop):
    if desktop == "GNOME's switch on":
        gnome_settings(place, enabled="true", on_gnome=True)
    geoclue.start()
    geoclue.agent(level=8)
    payload, elapsed, _ = run(place)
    assert_located(payload)
    assert lookup.requests == 1 and elapsed < 10
    [(path, _)] = nominatim.requests
    assert f"lat={payload['latitude']!r}" in path and f"lon={payload['longitude']!r}" in path
    status, _, _ = run(place, "status")
    assert status == {"ok": True, "status": "authorized", "servicesEnabled": True}


def test_an_agent_that_registers_late_still_gives_the_fix(place, geoclue, lookup, nominatim):
    geoclue.start()
    started = time.monotonic()
    helper = start_helper(place)
    time.sleep(3)
    geoclue.agent(level=8)
    payload = finish(helper, timeout=30)
    assert_located(payload)
    assert 3 <= time.monotonic() - started < 10


@pytest.mark.parametrize("desktop, current", [
    # Only GeoClue tells: the run learns it at Start, as CoreLocation's state reads denied while off.
    ("the agent alone", {"ok": False, "reason": "services-off", "status": "denied"}),
    ("GNOME's switch set off", {"ok": False, "reason": "services-off", "status": "authorized"}),
    ("GNOME's switch at its default, on GNOME", {"ok": False, "reason": "services-off", "status": "authorized"}),
])
def test_the_desktops_location_switch_off_is_services_off(place, geoclue, lookup, nominatim, desktop, current):
    if desktop == "GNOME's switch set off":
        gnome_settings(place, enabled="false")
    elif desktop.startswith("GNOME's switch at its default"):
        gnome_settings(place, on_gnome=True)
    geoclue.start()
    geoclue.agent(level=0)  # what the desktop's agent reports while its switch is off
    payload, elapsed, _ = run(place)
    assert payload == current and elapsed < 5
    status, _, _ = run(place, "status")
    assert status == {"ok": True, "status": "authorized", "servicesEnabled": desktop == "the agent alone"}
    assert lookup.requests == 0 and nominatim.requests == []


def test_gnome_without_the_switchs_schema_states_nothing(place, geoclue):
    # GSettings ends the process when asked for a schema that is not installed.
    gnome_settings(place, on_gnome=True)
    place.vars["XDG_DATA_DIRS"] = str(place.root / "no-schemas")
    geoclue.start()
    status, elapsed, _ = run(place, "status")
    assert status == {"ok": True, "status": "authorized", "servicesEnabled": True} and elapsed < 5


def test_the_configuration_refusing_the_app(place, geoclue, lookup, nominatim):
    geoclue.start(f"[{BUNDLE_ID}]\nallowed=false\nsystem=true\nusers=\n")
    geoclue.agent(level=8)
    payload, elapsed, _ = run(place)
    assert payload == {"ok": False, "reason": "error", "status": "authorized",
                       "error": f"'{BUNDLE_ID}' disallowed by configuration for UID {os.getuid()}"}
    assert elapsed < 5 and lookup.requests == 0


@pytest.mark.parametrize("moment", ["while the fix is awaited", "while GetClient waits for an agent"])
def test_geoclue_killed(place, geoclue, lookup, moment):
    geoclue.start()
    if moment == "while the fix is awaited":
        lookup.delay = 60
        geoclue.agent(level=8)
    helper = start_helper(place)
    deadline = time.monotonic() + 10
    while moment == "while the fix is awaited" and lookup.requests == 0:
        assert time.monotonic() < deadline, "GeoClue never asked the network lookup"
        time.sleep(0.05)
    time.sleep(1)
    geoclue.kill()
    killed = time.monotonic()
    payload = finish(helper, timeout=10)
    assert payload == {"ok": False, "reason": "error", "status": "authorized", "error": "GeoClue2 left the system bus."}
    assert time.monotonic() - killed < 3
