"""location-helper as the host runs it: a GeoClue2 mock on a private system bus, a loopback HTTP
server answering as Nominatim, the privacy records and a scripted permission prompt."""
import json
import math
import plistlib
import re
import subprocess
import time
import urllib.parse

import pytest

from conftest import BIN, BUNDLE_ID
from location_doubles import MANAGER, bus, nominatim, place, run  # noqa: F401 (fixtures)

USAGE = "Orvane uses your location to show local weather and forecasts in Cirrel Weather."
SERVICES_OFF = {"ok": False, "reason": "services-off", "status": "authorized"}
UNKNOWN = {"ok": False, "reason": "bad-args", "error": "Unknown command"}


def prompt(env, exit_status):
    """A prompt program that records its words and answers with `exit_status`."""
    script = env.root / "prompt"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{env.root}/prompt-words"\nexit {exit_status}\n')
    script.chmod(0o755)
    return env.root / "prompt-words"


def records(env):
    path = env.data / "orvane" / "privacy.ini"
    return path.read_text() if path.exists() else ""


@pytest.mark.parametrize("words", [[], ["current"], ["request"], ["current", "extra", "words"]])
def test_located_with_the_place_name(place, bus, nominatim, words):
    bus.geoclue()
    payload, _, _ = run(place, *words)
    assert payload == {"ok": True, "latitude": 48.85661400000001, "longitude": 2.3522219, "accuracy": 1200.5,
                       "name": "Lyon, Auvergne-Rhône-Alpes"}
    [(path, agent)] = nominatim.requests
    url = urllib.parse.urlsplit(path)
    assert url.path == "/reverse"
    assert urllib.parse.parse_qs(url.query) == {"format": ["jsonv2"], "lat": ["48.85661400000001"],
                                                "lon": ["2.3522219"], "addressdetails": ["1"]}
    assert "Orvane" in agent
    properties = bus.client_properties()
    assert properties["DesktopId"] == BUNDLE_ID and properties["RequestedAccuracyLevel"] == 5
    assert bus.calls() == ["Start", "Stop"]


@pytest.mark.parametrize("case", ["switch off", "no GeoClue2 on the bus", "no bus"])
def test_services_off(place, bus, case):
    if case == "switch off":
        bus.geoclue()
        place.settings("[location]\nenabled = false\n")
    elif case == "no bus":
        place.vars["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={place.root}/no-such-socket"
    payload, elapsed, _ = run(place)
    assert payload == SERVICES_OFF and elapsed < 5
    status, _, _ = run(place, "status")
    assert status == {"ok": True, "status": "authorized", "servicesEnabled": False}


@pytest.mark.parametrize("grant, label", [("denied", "denied"), ("restricted", "restricted"), ("2", "denied"),
                                          ("1", "restricted")])
def test_refused_without_a_prompt(env, bus, grant, label):
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
    bus.geoclue()
    env.grant("location", grant)
    words = prompt(env, 0)
    env.settings(f"[privacy]\nprompt = {env.root}/prompt\n")
    payload, elapsed, _ = run(env)
    assert payload == {"ok": False, "reason": "denied", "status": label} and elapsed < 5
    assert not words.exists()


def test_prompt_allows_then_a_fix(place, bus, nominatim):
    # An integer entry is passed through as the raw state: 0 is not determined.
    (place.data / "orvane" / "privacy.ini").write_text(f"[{BUNDLE_ID}]\nlocation = 0\n")
    words = prompt(place, 0)
    place.settings(f"[location]\ngeocoder = {nominatim.base}\n[privacy]\nprompt = {place.root}/prompt\n")
    bus.geoclue(delay=0.2)
    payload, _, _ = run(place)
    assert payload["ok"] is True and payload["name"] == "Lyon, Auvergne-Rhône-Alpes"
    assert words.read_text().splitlines() == ["location", BUNDLE_ID, "Orvane", USAGE]
    assert re.search(r"location\s*=\s*authorized", records(place))
    status, _, _ = run(place, "status")
    assert status["status"] == "authorized"


@pytest.mark.parametrize("answer, recorded", [
    (1, r"location\s*=\s*denied"),  # refused: recorded
    (5, None),                 # dismissed: denied for this run only
    (None, None),              # no prompt can be shown (no display, none configured)
])
def test_prompt_without_a_grant(env, bus, answer, recorded):
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
    bus.geoclue()
    if answer is not None:
        prompt(env, answer)
        env.settings(f"[privacy]\nprompt = {env.root}/prompt\n")
    payload, elapsed, _ = run(env, "request")
    assert payload == {"ok": False, "reason": "denied", "status": "denied"} and elapsed < 5
    if recorded:
        assert re.search(recorded, records(env))
    else:
        assert "location" not in records(env)
        status, _, _ = run(env, "status")
        assert status["status"] == "notDetermined"


@pytest.mark.parametrize("mode, expected", [
    # GetClient refused for the user: the desktop's location switch is off (the real daemon says so at Start).
    ("fail-client", {"ok": False, "reason": "services-off", "status": "denied"}),
    # Any other refusal is an error with GeoClue's text.
    ("fail-start", {"ok": False, "reason": "error", "status": "authorized",
                    "error": "Geolocation disabled for this application"}),
])
def test_geoclue_refusals(place, bus, nominatim, mode, expected):
    bus.geoclue(mode=mode)
    payload, elapsed, _ = run(place)
    assert payload == expected
    assert elapsed < 5 and nominatim.requests == []


@pytest.mark.parametrize("reply", ["error status", "not JSON", "not UTF-8", "nothing found", "no fields",
                                   "huge", "huge, streamed"])
def test_geocoder_trouble_keeps_current_location(place, bus, nominatim, reply):
    nominatim.status, nominatim.body = {
        "error status": (503, b'{"error":"busy"}'),
        "not JSON": (200, b"<html>Service unavailable</html>"),
        "not UTF-8": (200, b'{"address":{"city":"Caf\xe9"}}'),
        "nothing found": (200, b'{"error":"Unable to geocode"}'),
        "no fields": (200, b'{"address":{}}'),
        "huge": (200, b'{"name":"' + b"x" * (4 << 20) + b'"}'),
        "huge, streamed": (200, b'{"name":"' + b"x" * (4 << 20) + b'"}'),
    }[reply]
    nominatim.stream = reply == "huge, streamed"
    bus.geoclue()
    payload, elapsed, _ = run(place)
    assert payload["ok"] is True and payload["name"] == "Current location"
    assert elapsed < 5


def test_unreachable_geocoder_keeps_current_location(place, bus):
    place.settings("[location]\ngeocoder = http://127.0.0.1:9\n")
    bus.geoclue()
    payload, elapsed, _ = run(place)
    assert payload["name"] == "Current location" and elapsed < 5


def test_slow_geocoder_is_given_eight_seconds(place, bus, nominatim):
    nominatim.delay = 12
    bus.geoclue()
    payload, elapsed, _ = run(place)
    assert payload["name"] == "Current location"
    assert len(nominatim.requests) == 1
    assert 8 <= elapsed < 11  # start-up and the fix come before the 8 s


@pytest.mark.parametrize("latitude, longitude", [(math.nan, 2.0), (48.0, math.inf), (-math.inf, 2.0)])
def test_odd_coordinates_give_the_encode_error_text(place, bus, nominatim, latitude, longitude):
    bus.geoclue(latitude=latitude, longitude=longitude)
    _, elapsed, stdout = run(place)
    assert stdout == b'{"ok":false,"reason":"encode-error"}\n'
    assert elapsed < 5 and nominatim.requests == []


@pytest.mark.parametrize("what", ["bus", "service"])
def test_bus_or_service_vanishing_mid_run(place, bus, what):
    bus.geoclue(mode="silent")
    helper = subprocess.Popen([str(BIN / "location-helper")],
                              env=place.vars, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(1.5)
    (bus.daemon if what == "bus" else bus.mock).terminate()
    stdout, stderr = helper.communicate(timeout=10)
    assert helper.returncode == 0 and stderr == b""
    payload = json.loads(stdout)
    assert payload["ok"] is False and payload["reason"] == "error" and payload["status"] == "authorized"
    assert payload["error"]


@pytest.mark.parametrize("grant, label", [(None, "notDetermined"), ("restricted", "restricted"),
                                          ("denied", "denied"), ("authorized", "authorized"), ("4", "unknown"),
                                          ("-1", "unknown"), ("nonsense", "notDetermined")])
def test_status(env, bus, grant, label):
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
    bus.geoclue()
    if grant is not None:
        env.grant("location", grant)
    for words in (["status"], ["status", "current"]):
        payload, elapsed, _ = run(env, *words)
        assert payload == {"ok": True, "status": label, "servicesEnabled": True} and elapsed < 5


@pytest.mark.parametrize("word", ["", "STATUS", "Current", "request ", "locate", "caf\u00e9", b"\xff\xfe"])
def test_unknown_words(place, bus, nominatim, word):
    bus.geoclue()
    payload, _, _ = run(place, word)
    assert payload == UNKNOWN
    assert nominatim.requests == [] and bus.calls(MANAGER) == []


def test_embedded_property_list(tmp_path):
    out = tmp_path / "info.plist"
    subprocess.run(["objcopy", "--dump-section", f"__info_plist={out}", str(BIN / "location-helper"),
                    str(tmp_path / "copy")], check=True)
    assert plistlib.loads(out.read_bytes()) == {
        "CFBundleIdentifier": BUNDLE_ID,
        "CFBundleName": "Orvane",
        "CFBundleVersion": "1.0.0",
        "LSUIElement": True,
        "NSLocationUsageDescription": USAGE,
        "NSLocationWhenInUseUsageDescription": USAGE,
    }
