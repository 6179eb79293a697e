"""A payload that standard output does not take (a full disk, a host that closed its end) is a
failure of the run: exit status 1 and the line on standard error, never a silent success."""
import json
import os
import subprocess

import pytest

from conftest import BIN, BUNDLE_ID

START = "1700000000000"
END = "1700003600000"


def full_disk():
    return open("/dev/full", "wb")


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return os.fdopen(write_end, "wb")


@pytest.fixture
def calendars(env):
    (env.calendars / "work").mkdir(parents=True)
    env.settings("[calendar]\ndefault = work\n")
    return env.calendars / "work"


# (program, words, whether calendar access is granted, the payload's "ok"); location access is
# always denied, so a location request ends at once.
RUNS = {
    "calendar-status": ("calendar-helper", ["status"], False, True),
    "calendar-events": ("calendar-helper", ["events"], True, True),
    "calendar-events-denied": ("calendar-helper", ["events"], False, False),
    "calendar-create": ("calendar-helper", ["create", "--title", "Lost", "--start", START, "--end", END], True,
                        True),
    "location-status": ("location-helper", ["status"], False, True),
    "location-current-denied": ("location-helper", ["current"], False, False),
    "location-unknown-word": ("location-helper", ["unknown"], False, False),
}


@pytest.mark.parametrize("sink", [full_disk, closed_pipe], ids=["dev-full", "closed-pipe"])
@pytest.mark.parametrize("program, words, granted, ok", RUNS.values(), ids=RUNS.keys())
def test_a_lost_payload_fails_the_run(env, calendars, sink, program, words, granted, ok):
    (env.data / "orvane").mkdir(exist_ok=True)
    (env.data / "orvane" / "privacy.ini").write_text(
        f"[{BUNDLE_ID}]\ncalendar = {'full' if granted else 'denied'}\nlocation = denied\n")
    vars = {**env.vars, "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/system_bus"}
    with sink() as stdout:
        run = subprocess.run([str(BIN / program), *words], env=vars, stdout=stdout, stderr=subprocess.PIPE,
                             timeout=60)
    assert run.returncode == 1, run
    assert run.stderr.endswith(b"\n") and run.stderr.count(b"\n") == 1, run.stderr
    assert json.loads(run.stderr)["ok"] is ok
    if words[0] == "create":
        # The event is saved; only the host's news of it is lost.
        assert len(list(calendars.glob("*.ics"))) == 1
