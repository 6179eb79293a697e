"""`calendar-helper events` over a real evolution-data-server whose calendar factory is killed
during the listing: the listing is then the whole agenda (the helper opens the calendars once more
and the bus starts the factory again) or an error payload, never an agenda that lacks a calendar's
events. The kills are timed by the helper's own calls, seen on the bus: its first call of each kind
brings the kill."""
import datetime as dt
import json
import os
import signal
import subprocess
import threading

import pytest

from conftest import BIN
from evolution_harness import FACTORY, SERVICE_DIR, EvolutionBus

# Enough events that answering the query takes the backend a while.
COUNT = 2000
# The factory's calls that open a calendar, read its window, and its zones.
KILL_POINTS = ("OpenCalendar", "GetObjectList", "GetTimezone")


# A zone of the calendar's own, which the helper asks the service for (zones of the time-zone
# database it knows itself).
ZONE = """BEGIN:VTIMEZONE
TZID:Office Time
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0100
TZOFFSETTO:+0100
END:STANDARD
END:VTIMEZONE
"""


def tomorrow():
    return dt.datetime.now(dt.timezone.utc).replace(hour=0, minute=0, second=0, microsecond=0) + dt.timedelta(days=1)


def events_of(day):
    """COUNT events on `day` (UTC), 40 s apart, one in fifty of them in the calendar's own zone."""
    events = [ZONE]
    for i in range(COUNT):
        start = day + dt.timedelta(seconds=40 * i)
        if i % 50 == 0:
            when = f"DTSTART;TZID=Office Time:{start + dt.timedelta(hours=1):%Y%m%dT%H%M%S}\nDURATION:PT10M"
        else:
            when = f"DTSTART:{start:%Y%m%dT%H%M%SZ}\nDURATION:PT10M"
        events.append(f"BEGIN:VEVENT\nUID:e{i}\nDTSTAMP:20260101T000000Z\n{when}\nSUMMARY:Event {i}\nEND:VEVENT\n")
    return "".join(events)


def eds_bus(env, day, services=(SERVICE_DIR,)):
    bus = EvolutionBus(env, services)
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    bus.calendar("Big", events_of(day))
    return bus


def listing_killed_at(env, bus, member):
    """Runs `events --days 3` and kills the calendar factory when the helper first calls `member`
    on the bus: (the payload, the exit status, whether the kill came)."""
    factory = bus.run("started-pid", FACTORY)["pid"]
    monitor = subprocess.Popen(["dbus-monitor", "--address", bus.address, f"type='method_call',member='{member}'"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    killed = threading.Event()

    def kill_on_call():
        for line in monitor.stdout:
            if f"member={member}" in line and not killed.is_set():
                os.kill(factory, signal.SIGKILL)
                killed.set()

    try:
        # The monitor's first lines are its own name's; the rule is in place once they come.
        monitor.stdout.readline()
        watcher = threading.Thread(target=kill_on_call, daemon=True)
        watcher.start()
        result = env.run("calendar-helper", "events", "--days", "3", timeout=60)
    finally:
        monitor.terminate()
        monitor.wait()
    assert result.stderr == b""
    return json.loads(result.stdout), result.returncode, killed.is_set()


def test_a_factory_killed_during_the_listing_is_started_again(env):
    day = tomorrow()
    bus = eds_bus(env, day)
    expected = sorted(int(day.timestamp() + 40 * i) * 1000 for i in range(COUNT))
    restarted = []
    try:
        for member in KILL_POINTS:
            payload, status, killed = listing_killed_at(env, bus, member)
            assert killed, member
            assert status == 0 and payload["ok"] is True, (member, payload)
            # Every event, at its time: the zoned ones too.
            assert sorted(e["start"] for e in payload["events"]) == expected, member
            assert {e["calendar"] for e in payload["events"]} == {"Big"}
            # A factory that runs again was started by the helper's second reading; without it,
            # the call's answer came before the kill.
            if bus.run("has-owner", FACTORY)["owned"]:
                restarted.append(member)
    finally:
        bus.close()
    assert restarted


def test_a_factory_that_does_not_start_again_is_an_error(env, tmp_path):
    """Killed during the listing, the factory cannot be started again: an error payload."""
    services = tmp_path / "services"
    services.mkdir()
    refuse = tmp_path / "refuse"
    starter = tmp_path / "calendar-factory"
    starter.write_text(f"#!/bin/sh\n[ -e {refuse} ] && exit 1\nexec /usr/libexec/evolution-calendar-factory \"$@\"\n")
    starter.chmod(0o755)
    (services / f"{FACTORY}.service").write_text(f"[D-BUS Service]\nName={FACTORY}\nExec={starter}\n")
    # The first folder holding a name's service file is the one the bus reads.
    bus = eds_bus(env, tomorrow(), (services, SERVICE_DIR))
    try:
        refuse.touch()
        payload, status, killed = listing_killed_at(env, bus, "GetObjectList")
        assert killed
        assert status == 1 and payload["ok"] is False and payload["reason"] == "error", payload
        assert "evolution-data-server" in payload["error"], payload
    finally:
        bus.close()
