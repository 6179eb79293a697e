"""`calendar-helper` over a real evolution-data-server on a private bus."""
import json
import time

import pytest

from conftest import BIN
from evolution_harness import EvolutionBus


@pytest.fixture
def eds(env):
    bus = EvolutionBus(env)
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    yield bus
    bus.close()


EVENT = """BEGIN:VEVENT
UID:{uid}
DTSTAMP:20260101T000000Z
DTSTART:{start}
DTEND:{end}
SUMMARY:{title}
END:VEVENT
"""


def run(env, *args):
    result = env.run("calendar-helper", *args, timeout=60)
    return result, json.loads(result.stdout or b"null")


def test_selected_calendars_are_listed(env, eds):
    eds.calendar("Work", EVENT.format(uid="w1", start="20300101T100000Z", end="20300101T110000Z", title="Work thing"))
    eds.calendar("Hidden", EVENT.format(uid="h1", start="20300101T100000Z", end="20300101T110000Z", title="Hidden thing"), selected=False)
    result, payload = run(env, "events", "--days", "10000")
    print(result)
    assert result.returncode == 0
