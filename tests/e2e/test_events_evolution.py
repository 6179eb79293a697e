"""`calendar-helper` over a real evolution-data-server on a private session bus: the listing, new
events, the choice of store, and a service that is missing, slow or failing."""
import json
import os
import shutil
import signal
import socket
import subprocess
import time

import pytest

from conftest import BIN
from evolution_harness import REGISTRY, EvolutionBus, components, vcalendar
from test_events import CORPUS, clock_at

EVENT = """BEGIN:VEVENT
UID:{uid}
DTSTAMP:20260101T000000Z
DTSTART:{start}
DTEND:{end}
SUMMARY:{title}
END:VEVENT
"""

# The longest an `events` or `create` run may take when the service does not answer: the
# registry's 5 s, then the calendars' 6 s, with room for a loaded machine.
BOUND = 15


def event(uid, title, start="20300101T100000Z", end="20300101T110000Z"):
    return EVENT.format(uid=uid, title=title, start=start, end=end)


@pytest.fixture
def eds(env):
    bus = EvolutionBus(env)
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    yield bus
    bus.close()


def run(env, *args, extra_env=None):
    began = time.monotonic()
    result = env.run("calendar-helper", *args, timeout=60, extra_env=extra_env)
    took = time.monotonic() - began
    assert result.stderr == b""
    assert result.stdout.endswith(b"\n") and result.stdout.count(b"\n") == 1
    return json.loads(result.stdout), result.returncode, took


def listed(env, *args):
    payload, status, _ = run(env, "events", *args)
    assert status == 0 and payload["ok"] is True, payload
    return payload


# --- the listing -------------------------------------------------------------------------

@pytest.mark.parametrize("zone", ["America/New_York", "Europe/Berlin"])
def test_corpus_lists_as_from_the_files(env, eds, zone):
    """The same calendars, once in EDS and once in a vdir, give the same listing: recurrences and
    their overrides, zones named by the database, by a VTIMEZONE or by a Windows name, all-day
    events, texts. Two things EDS does not keep: white space at the ends of a text (libical trims it
    when EDS reads its file), and a calendar-wide X-WR-TIMEZONE, so an export's floating times are
    read in local time there; in New York that is the export's own zone (the Pacific export is
    left out in both)."""
    for folder in sorted(CORPUS.iterdir()):
        eds.calendar((folder / "displayname").read_text().strip(), components(folder))
    args = ("--lookback-hours", "0", "--days", "61")
    now = clock_at("2026-03-01 00:00:00", env)
    env.vars["TZ"] = zone
    from_eds, status, _ = run(env, "events", *args, extra_env=now)
    assert status == 0

    env.settings("[calendar]\nstore = files\n")
    shutil.copytree(CORPUS, env.calendars)
    from_files, status, _ = run(env, "events", *args, extra_env=now)
    assert status == 0

    def records(payload, trimmed=False):
        def held(record):
            return {k: v.strip() if trimmed and k in ("title", "location", "description") else v
                    for k, v in record.items()}
        return [held(e) for e in payload["events"]
                if e["title"] != "Gallery opening"
                and (zone == "America/New_York" or e["title"] != "Conference keynote")]
    assert len(from_files["events"]) > 80
    assert records(from_eds) == records(from_files, trimmed=True)
    assert {e["calendar"] for e in from_eds["events"]} == {"Home", "Travel", "Work"}


def test_only_enabled_calendars_selected_for_display(env, eds):
    eds.calendar("Work", event("w1", "Work thing"))
    eds.calendar("Hidden", event("h1", "Hidden thing"), selected=False)
    eds.calendar("Off", event("o1", "Off thing"), enabled=False)
    payload = listed(env, "--days", "10000")
    assert [(e["title"], e["calendar"]) for e in payload["events"]] == [("Work thing", "Work")]


def test_a_failing_calendar_is_left_out(env, eds):
    eds.calendar("Broken", backend="no-such-backend")
    eds.calendar("Work", event("w1", "Work thing"))
    payload = listed(env, "--days", "10000")
    assert [e["title"] for e in payload["events"]] == ["Work thing"]


def test_when_every_calendar_fails_the_listing_is_an_error(env, eds):
    eds.calendar("Broken", backend="no-such-backend")
    # The calendars EDS makes itself are read as well: take them out of the listing.
    for uid in ("system-calendar", "birthdays"):
        eds.run("deselect", uid)
    payload, status, _ = run(env, "events")
    assert status == 1 and payload["ok"] is False and payload["reason"] == "error"
    assert payload["error"].startswith("None of the calendars in evolution-data-server could be read.")
    assert "\u201cBroken\u201d" in payload["error"]


@pytest.fixture
def radicale(tmp_path):
    """A CalDAV server (Radicale) on 127.0.0.1 with one calendar, /test/cal/, holding one event: the
    URL of the calendar and its folder in Radicale's storage."""
    calendar = tmp_path / "radicale" / "collection-root" / "test" / "cal"
    calendar.mkdir(parents=True)
    (calendar / ".Radicale.props").write_text('{"tag": "VCALENDAR"}')
    (calendar / "r1.ics").write_text(vcalendar(event("r1", "Remote thing")))
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    server = subprocess.Popen(
        ["/usr/bin/python3", "-m", "radicale", "--server-hosts", f"127.0.0.1:{port}", "--auth-type", "none",
         "--rights-type", "authenticated", "--storage-filesystem-folder", str(tmp_path / "radicale"),
         "--logging-level", "error"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                break
        time.sleep(0.1)
    yield f"http://127.0.0.1:{port}/test/cal/", calendar
    server.terminate()
    server.wait(timeout=10)


@pytest.mark.skipif(shutil.which("radicale") is None, reason="radicale is not installed")
def test_caldav_calendar_through_evolution(env, eds, radicale):
    """A CalDAV calendar added to EDS, as a Nextcloud or Fastmail account reaches it: its events are
    listed from EDS's copy, and a new event in it goes to the server."""
    url, folder = radicale
    uid = eds.run("caldav", "Remote", url)["uid"]
    payload = listed(env, "--days", "10000")
    assert [(e["title"], e["calendar"]) for e in payload["events"]] == [("Remote thing", "Remote")]

    eds.run("default", uid)
    created, status, _ = run(env, "create", "--title", "Booked", "--start", "1893585600000", "--end",
                             "1893589200000")
    assert status == 0 and created["calendar"] == "Remote", created
    stored = [p.read_text() for p in folder.glob("*.ics")]
    assert len(stored) == 2 and any(f"UID:{created['uid']}" in text for text in stored)


# --- new events --------------------------------------------------------------------------

def test_create_lands_in_the_default_calendar_and_is_listed(env, eds):
    uid = eds.calendar("Work")
    eds.run("default", uid)
    start = 1893492000000  # 2030-01-01 10:00 UTC
    payload, status, _ = run(env, "create", "--title", "Lunch", "--start", str(start), "--end",
                             str(start + 3600_000), "--location", "Canteen")
    assert status == 0, payload
    assert payload == {"ok": True, "uid": payload["uid"], "title": "Lunch", "start": start,
                       "end": start + 3600_000, "calendar": "Work"}
    stored = eds.run("list", uid)["events"]
    assert len(stored) == 1 and f"UID:{payload['uid']}" in stored[0]
    listing = listed(env, "--days", "10000")
    assert [(e["uid"], e["title"], e["location"], e["calendar"]) for e in listing["events"]] == [
        (payload["uid"], "Lunch", "Canteen", "Work")]


def test_all_day_create_reads_back_local_days(env, eds):
    eds.run("default", eds.calendar("Home"))
    env.vars["TZ"] = "Europe/Berlin"
    start = 1893452400000  # 2030-01-01 00:00 in Berlin
    payload, status, _ = run(env, "create", "--title", "Holiday", "--start", str(start), "--end",
                             str(start + 86400_000), "--all-day", "1")
    assert status == 0, payload
    assert (payload["start"], payload["end"], payload["calendar"]) == (start, start + 86400_000, "Home")


def test_a_read_only_default_calendar_is_refused(env, eds):
    # The birthdays calendar that EDS makes from the address books takes no events.
    eds.run("default", "birthdays")
    payload, status, _ = run(env, "create", "--title", "Nope", "--start", "1893492000000", "--end",
                             "1893495600000")
    assert status == 1 and payload["ok"] is False
    assert "read-only" in payload["error"] and "Birthdays" in payload["error"]


# --- a service that is missing, slow, or not running -------------------------------------

@pytest.mark.parametrize("command", [("events",), ("create", "--title", "T", "--start", "0", "--end", "0")])
def test_missing_service_is_an_error(env, command):
    bus = EvolutionBus(env, services=())
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    try:
        payload, status, took = run(env, *command)
    finally:
        bus.close()
    assert status == 1 and payload["ok"] is False and payload["reason"] == "error"
    assert payload["error"].startswith("The calendar service (evolution-data-server) is not available")
    assert took < BOUND


def test_slow_service_is_an_error_within_the_bound(env, tmp_path):
    services = tmp_path / "services"
    services.mkdir()
    (services / f"{REGISTRY}.service").write_text(
        f"[D-BUS Service]\nName={REGISTRY}\nExec=/bin/sleep 60\n")
    bus = EvolutionBus(env, services=(str(services),))
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    try:
        payload, status, took = run(env, "events")
    finally:
        bus.close()
    assert status == 1 and payload["ok"] is False
    assert payload["error"] == "The calendar service (evolution-data-server) did not answer within 5 seconds."
    assert 4.5 < took < 8


def test_a_stopped_registry_is_started_again(env, eds):
    """A registry that ended (a session's services end with it, or it crashed) is started again by
    the bus, as a desktop starts it: the next listing reads the calendars."""
    eds.calendar("Work", event("w1", "Work thing"))
    os.kill(eds.run("owner-pid", REGISTRY)["pid"], signal.SIGTERM)
    for _ in range(100):
        if not eds.run("has-owner", REGISTRY)["owned"]:
            break
        time.sleep(0.1)
    assert eds.run("has-owner", REGISTRY)["owned"] is False
    payload = listed(env, "--days", "10000")
    assert [e["title"] for e in payload["events"]] == ["Work thing"]


def test_status_never_starts_the_service(env):
    bus = EvolutionBus(env)
    env.settings("[calendar]\nstore = evolution\n")
    try:
        payload, status, _ = run(env, "status")
        owned = bus.run("has-owner", REGISTRY)["owned"]
    finally:
        bus.close()
    assert status == 0 and payload["status"] == "notDetermined"
    assert owned is False


# --- the store's module ------------------------------------------------------------------

MODULE = "libOrvaneEvolutionStore.so"


@pytest.mark.parametrize("store, loaded", [
    ("store = files", False),
    ("", False),  # auto, no calendar root and no session bus: nothing to look on
    ("store = evolution", True),
])
def test_only_the_evolution_store_loads_its_module_and_libecal(env, store, loaded):
    """The loader's own record of the files it maps: a listing from the files maps neither the
    module, nor libecal, nor GIO and GObject (the look for the registry on the bus is the module's);
    choosing evolution-data-server (here without a bus) maps them all."""
    env.settings(f"[calendar]\n{store}\n")
    env.grant("calendar", "full")
    result = env.run("calendar-helper", "events", extra_env={"LD_DEBUG": "files"})
    mapped = result.stderr.decode()
    assert "calling init: " in mapped  # the record is there to look at
    assert (MODULE in mapped, "libecal-2.0.so" in mapped, "libedataserver" in mapped,
            "libgio-2.0.so" in mapped, "libgobject-2.0.so" in mapped) == (loaded,) * 5
    assert result.returncode == (1 if loaded else 0)


@pytest.mark.parametrize("module", [None, b"not a library"])
@pytest.mark.parametrize("command", [("events",), ("create", "--title", "T", "--start", "0", "--end", "3600")])
def test_a_module_that_does_not_load_is_an_error(env, tmp_path, module, command):
    """A copy of the program with no module, or a broken one, in ../lib/orvane: an error that names
    the module, never a crash nor an empty agenda. The copy still holds its property list."""
    (tmp_path / "bin").mkdir()
    helper = shutil.copy(BIN / "calendar-helper", tmp_path / "bin")
    if module is not None:
        (tmp_path / "lib" / "orvane").mkdir(parents=True)
        (tmp_path / "lib" / "orvane" / MODULE).write_bytes(module)
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    result = subprocess.run([helper, *command], env=env.vars, capture_output=True, timeout=60)
    assert result.returncode == 1 and result.stderr == b"", result
    payload = json.loads(result.stdout)
    assert payload["ok"] is False and payload["reason"] == "error"
    assert payload["error"].startswith("The calendar service (evolution-data-server) cannot be used: its module "
                                       f"{MODULE} did not load ({tmp_path}/bin/../lib/orvane/{MODULE}: ")


def test_auto_without_the_module_lists_the_files(env, tmp_path):
    """The registry runs, but a copy of the program has no module to look for it with: `auto` goes
    on as without the service, to the files (none here), and is no error."""
    (tmp_path / "bin").mkdir()
    helper = shutil.copy(BIN / "calendar-helper", tmp_path / "bin")
    bus = EvolutionBus(env)
    env.grant("calendar", "full")
    try:
        bus.calendar("Work", event("e1", "From EDS"))
        result = subprocess.run([helper, "events", "--days", "10000"], env=env.vars, capture_output=True, timeout=60)
    finally:
        bus.close()
    assert result.returncode == 0 and result.stderr == b"", result
    payload = json.loads(result.stdout)
    assert payload["ok"] is True and payload["events"] == []


# --- the choice of store -----------------------------------------------------------------

@pytest.mark.parametrize("setup, store, expected", [
    ("registry", "", ["From EDS"]),                     # auto: no vdir, the registry runs
    ("registry+vdir", "", ["From files"]),              # auto: the default vdir folder is there
    ("registry+directory", "", ["From files"]),         # auto: a calendar root is set
    ("no registry", "", []),                            # auto: nothing runs: the files (none there)
    ("registry+vdir", "store = evolution", ["From EDS"]),
    ("registry", "store = files", []),
    ("registry+vdir", "store = something else", ["From files"]),  # read as auto
])
def test_choice_of_store(env, tmp_path, setup, store, expected):
    bus = EvolutionBus(env)
    env.grant("calendar", "full")
    try:
        if not setup.startswith("no"):
            bus.calendar("Work", event("e1", "From EDS"))
        files = tmp_path / "elsewhere" if "directory" in setup else env.calendars
        if "vdir" in setup or "directory" in setup:
            (files / "cal").mkdir(parents=True)
            (files / "cal" / "a.ics").write_text(vcalendar(event("f1", "From files")))
        directory = f"directory = {files}\n" if "directory" in setup else ""
        env.settings(f"[calendar]\n{directory}{store}\n")
        payload = listed(env, "--days", "10000")
        if setup.startswith("no"):
            assert bus.run("has-owner", REGISTRY)["owned"] is False  # nor did the choice start it
    finally:
        bus.close()
    assert [e["title"] for e in payload["events"]] == expected
