"""`calendar-helper events` as the host runs it: the agenda of fixture calendars around a fixed now."""
import datetime as dt
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import threading
import time
from zoneinfo import ZoneInfo

import pytest

from conftest import BIN, BUNDLE_ID, FIXTURES

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
CORPUS = FIXTURES / "agenda_corpus"


def clock_at(local: str, env) -> dict:
    """Environment that starts the program's clock at `local` (in the test's TZ) and lets it run."""
    extra = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME": "@" + local}
    # The sanitizer runtime must otherwise come first among the preloaded libraries.
    asan = env.vars.get("ASAN_OPTIONS", "")
    extra["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return extra


def instant(local: str, zone: str) -> float:
    return dt.datetime.fromisoformat(local).replace(tzinfo=ZoneInfo(zone)).timestamp()


def utc_text(seconds: float) -> str:
    return dt.datetime.fromtimestamp(seconds, dt.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


def write_events(env, calendar: str, events) -> None:
    """One .ics file per (title, start, end) in UTC."""
    folder = env.calendars / calendar
    folder.mkdir(parents=True, exist_ok=True)
    for i, (title, start, end) in enumerate(events):
        (folder / f"e{i}.ics").write_text(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{calendar}-{i}\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:{title}\r\n"
            f"DTSTART:{utc_text(start)}\r\nDTEND:{utc_text(end)}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def events(env, *args, now: str, zone: str = "UTC"):
    env.vars["TZ"] = zone
    result = env.run("calendar-helper", "events", *args, extra_env=clock_at(now, env))
    assert result.stderr == b""
    assert result.returncode == 0, result.stdout
    payload = json.loads(result.stdout)
    assert result.stdout.endswith(b"\n") and result.stdout.count(b"\n") == 1
    assert payload["ok"] is True and payload["source"] == "eventkit"
    assert payload["eventCount"] == len(payload["events"])
    return payload


def titles(payload):
    return [e["title"] for e in payload["events"]]


@pytest.mark.parametrize("args, lookback, ahead", [
    ((), 12 * 3600, 21 * 86400),
    (("--days", "2", "--lookback-hours", "1"), 3600, 2 * 86400),
    (("--days", "abc", "--lookback-hours", "x"), 12 * 3600, 21 * 86400),
    (("--days", "0", "--lookback-hours", "0"), 0, 0),
])
def test_window_with_and_without_options(env, args, lookback, ahead):
    env.grant("calendar", "full")
    now = instant("2026-03-10 12:00:00", "UTC")
    margin = 30  # the faked clock runs on from `now` while the program starts
    write_events(env, "cal", [
        ("ends before the window", now - lookback - 3600, now - lookback - margin),
        ("reaches into the window", now - lookback - 3600, now - lookback + margin),
        ("starts before the window ends", now + ahead - margin, now + ahead + 3600),
        ("starts after the window", now + ahead + margin, now + ahead + 3600),
        ("without duration, long ago", 946684800, 946684800),
    ])
    payload = events(env, *args, now="2026-03-10 12:00:00")
    # With no span at all, the window is the instant now, which both of these contain.
    assert titles(payload) == ["reaches into the window", "starts before the window ends"]
    assert abs(payload["updatedAt"] / 1000 - now) < margin


@pytest.mark.parametrize("zone, now, hours_in_day", [
    ("Europe/Berlin", "2026-03-28 12:00:00", 23),
    ("Europe/Berlin", "2026-10-24 12:00:00", 25),
    ("America/New_York", "2026-03-07 12:00:00", 23),
    ("America/New_York", "2026-10-31 12:00:00", 25),
])
def test_days_are_calendar_days_and_hours_absolute_across_a_change_of_clocks(env, zone, now, hours_in_day):
    env.grant("calendar", "full")
    start = instant(now, zone)
    end = start + hours_in_day * 3600
    margin = 30
    write_events(env, "cal", [
        ("before the start", start - 24 * 3600 - 3600, start - 24 * 3600 - margin),
        ("after the start", start - 24 * 3600 - 3600, start - 24 * 3600 + margin),
        ("before the end", end - margin, end + 3600),
        ("after the end", end + margin, end + 3600),
    ])
    # A day later, the lookback of 24 hours crosses the same change: it stays 24 hours.
    assert titles(events(env, "--days", "1", "--lookback-hours", "0", now=now, zone=zone)) == ["before the end"]
    later = (dt.datetime.fromisoformat(now) + dt.timedelta(days=1)).isoformat(sep=" ")
    shutil.rmtree(env.calendars)
    write_events(env, "cal", [
        ("before the start", end - 24 * 3600 - 3600, end - 24 * 3600 - margin),
        ("after the start", end - 24 * 3600 - 3600, end - 24 * 3600 + margin),
    ])
    assert titles(events(env, "--days", "0", "--lookback-hours", "24", now=later, zone=zone)) == ["after the start"]


def test_negative_options_move_the_bounds_past_now(env):
    env.grant("calendar", "full")
    now = instant("2026-03-10 12:00:00", "UTC")
    write_events(env, "cal", [
        ("three days ago", now - 3 * 86400 + 60, now - 3 * 86400 + 120),
        ("yesterday", now - 86400, now - 86400 + 60),
        ("in one hour", now + 3600, now + 3660),
        ("in six hours", now + 6 * 3600, now + 6 * 3600 + 60),
    ])
    assert titles(events(env, "--days", "-2", "--lookback-hours", "72", now="2026-03-10 12:00:00")) == ["three days ago"]
    assert titles(events(env, "--lookback-hours", "-5", "--days", "1", now="2026-03-10 12:00:00")) == ["in six hours"]
    # A window that ends before it starts holds nothing.
    assert events(env, "--days", "-2", now="2026-03-10 12:00:00")["events"] == []


@pytest.mark.parametrize("args, listed", [
    (("--days", "1000000000"), ["tomorrow", "as four years end"]),
    (("--days", "3000000000"), ["tomorrow", "as four years end"]),
    (("--days", str(2**63 - 1)), ["tomorrow", "as four years end"]),
    (("--lookback-hours", str(2**63 - 1)), []),
    (("--lookback-hours", str(-2**63)), []),
    (("--days", str(-2**63)), []),
])
def test_far_options_list_what_the_cut_window_holds(env, args, listed):
    """A window over four years is its first four, however far the options reach."""
    env.grant("calendar", "full")
    now = instant("2026-03-10 12:00:00", "UTC")
    start = now - 12 * 3600
    write_events(env, "cal", [
        ("tomorrow", now + 86400, now + 86400 + 3600),
        ("as four years end", start + 1461 * 86400 - 600, start + 1461 * 86400 + 600),
        ("after four years", start + 1461 * 86400 + 600, start + 1461 * 86400 + 1200),
    ])
    assert titles(events(env, *args, now="2026-03-10 12:00:00")) == listed


def watch_for_reads(path):
    """A FIFO at `path` and a thread that notices when some process opens it for reading."""
    os.mkfifo(path)
    opened = threading.Event()

    def wait():
        fd = os.open(path, os.O_WRONLY)  # returns once a reader has opened the FIFO
        opened.set()
        os.close(fd)

    thread = threading.Thread(target=wait, daemon=True)
    thread.start()

    def finish():
        was_read = opened.wait(1)
        if not was_read:
            os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))  # release the waiting writer
        thread.join(5)
        return was_read
    return finish


@pytest.mark.parametrize("grant, reads", [("denied", False), ("full", True)])
def test_the_gate_comes_before_the_store(env, grant, reads):
    env.grant("calendar", grant)
    write_events(env, "cal", [("Event", 1e9, 1e9 + 60)])
    finish = watch_for_reads(env.calendars / "cal" / "probe.ics")
    result = env.run("calendar-helper", "events")
    assert finish() is reads
    assert result.stderr == b""
    if reads:
        assert result.returncode == 0
        return
    assert result.returncode == 1
    assert json.loads(result.stdout) == {
        "ok": False, "reason": "denied", "status": "denied", "authorized": False, "needsSettings": True,
        "error": "Calendar access denied. Enable Orvane in System Settings \u2192 Privacy & Security "
                 "\u2192 Calendars (Full Access).",
    }


@pytest.mark.parametrize("prepare", ["no root", "empty root", "only bad files"])
def test_empty_store(env, prepare):
    env.grant("calendar", "full")
    if prepare != "no root":
        (env.calendars / "cal").mkdir(parents=True)
    if prepare == "only bad files":
        (env.calendars / "cal" / "junk.ics").write_bytes(b"\x00\xffnot a calendar\n")
        (env.calendars / "cal" / "truncated.ics").write_text("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2026")
        (env.calendars / "cal" / "loop.ics").symlink_to("loop.ics")
    payload = events(env, now="2026-03-10 12:00:00")
    assert payload["events"] == [] and payload["eventCount"] == 0


def test_duplicates_across_calendars_collapse_to_the_most_detailed(env):
    env.grant("calendar", "full")
    shutil.copytree(FIXTURES.parent.parent.parent / "samples" / "calendars", env.calendars)
    payload = events(env, "--days", "7", now="2026-12-16 08:00:00", zone="Europe/Berlin")
    standups = [e for e in payload["events"] if "stand-up" in e["title"].lower()]
    assert [e["title"] for e in standups] == ["Team stand-up"] * 5
    assert {e["location"] for e in standups} == {"Room 4.12"}
    starts = [e["start"] for e in payload["events"]]
    assert starts == sorted(starts)


CALENDAR = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n{}END:VCALENDAR\r\n"


def vevent(lines: str) -> str:
    return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n"


FINE = CALENDAR.format(vevent("UID:fine\r\nSUMMARY:Fine\r\nDTSTART:20260310T130000Z\r\n"))


def test_folder_names_that_are_not_utf8(env):
    env.grant("calendar", "full")
    folder = env.calendars / os.fsdecode(b"caf\xe9")
    folder.mkdir(parents=True)
    (folder / "e.ics").write_text(FINE)
    [event] = events(env, now="2026-03-10 12:00:00")["events"]
    assert event["calendar"] == "caf\ufffd"


@pytest.mark.parametrize("hostile", [
    b"BEGIN:VCALENDAR\r\n" + b"BEGIN:X-A\r\n" * 500_000 + b"END:X-A\r\n" * 500_000 + b"END:VCALENDAR\r\n",
    CALENDAR.format("BEGIN:VTIMEZONE\r\nTZID:Hostile\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                    "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\n"
                    "END:VTIMEZONE\r\n" + vevent("UID:z\r\nSUMMARY:Zoned\r\nDTSTART;TZID=Hostile:20260310T140000\r\n")
                    ).encode(),
], ids=["nested 500,000 deep", "zone changing every minute"])
def test_one_hostile_file_leaves_the_others_listed(env, hostile):
    env.grant("calendar", "full")
    (env.calendars / "cal").mkdir(parents=True)
    (env.calendars / "cal" / "a-hostile.ics").write_bytes(hostile)
    (env.calendars / "cal" / "b-fine.ics").write_text(FINE)
    began = time.monotonic()
    assert "Fine" in titles(events(env, now="2026-03-10 12:00:00"))
    assert time.monotonic() - began < 10


def test_no_root_keeps_events_busy_for_more_than_ten_seconds(env):
    """Files that each spend their whole budget: the listing stops reading at its own, and lists
    what it has read."""
    env.grant("calendar", "full")
    (env.calendars / "a-first").mkdir(parents=True)
    (env.calendars / "a-first" / "fine.ics").write_text(FINE)
    (env.calendars / "busy").mkdir()
    for i in range(300):
        (env.calendars / "busy" / f"{i:03}.ics").write_text(CALENDAR.format(vevent(
            f"UID:busy-{i}\r\nSUMMARY:Busy\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\n")))
    began = time.monotonic()
    assert titles(events(env, now="2026-03-10 12:00:00")) == ["Fine"]
    assert time.monotonic() - began < 10


# Runs a program and reports, on its last line of standard error, the peak resident memory of
# that program alone (in KiB).
PEAK_OF = ("import resource, subprocess, sys\n"
           "sys.exit(subprocess.run(sys.argv[1:]).returncode or print("
           "resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=sys.stderr))")


def test_memory_of_a_listing_is_bounded(env):
    """A file of ordinary events over the size limit, texts of control characters (each written
    six times over in JSON) and a file of a few hundred thousand exceptions."""
    env.grant("calendar", "full")
    folder = env.calendars / "cal"
    folder.mkdir(parents=True)
    ordinary = "".join(vevent(f"UID:big-{i}\r\nSUMMARY:Meeting {i}\r\nDTSTART:20260310T{i % 24:02}0000Z\r\n"
                              "DTEND:20260310T235900Z\r\n") for i in range(250_000))
    (folder / "ordinary.ics").write_text(CALENDAR.format(ordinary))
    controls = "\x01" * (4 << 20)
    for i in range(3):
        (folder / f"controls-{i}.ics").write_text(CALENDAR.format(vevent(
            f"UID:c{i}\r\nSUMMARY:{controls}\r\nLOCATION:{controls}\r\nDTSTART:20260310T000000Z\r\n"
            "RRULE:FREQ=MINUTELY\r\n")))
    exceptions = ",".join(f"2027{m:02}{d:02}T{h:02}0000Z" for m in range(1, 13) for d in range(1, 29) for h in range(24))
    (folder / "exceptions.ics").write_text(CALENDAR.format(vevent(
        "UID:x\r\nSUMMARY:X\r\nDTSTART:20260310T000000Z\r\nRRULE:FREQ=HOURLY\r\nEXDATE:" + exceptions + "\r\n")))
    result = subprocess.run(["/usr/bin/python3", "-c", PEAK_OF, str(BIN / "calendar-helper"), "events", "--days", "1461"],
                            env={**env.vars, **clock_at("2026-03-10 12:00:00", env)}, capture_output=True, timeout=200)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["eventCount"] > 0
    peak_kib = int(result.stderr.split()[-1])
    if "ASAN_OPTIONS" not in env.vars:  # the sanitizer's shadow memory is not the program's
        assert peak_kib <= 300 << 10


def khal_listing(env, zone: str, start: str, end: str):
    """(title, start, end) of every occurrence that Debian's khal lists for the corpus."""
    (env.config / "khal").mkdir()
    folders = "".join(f"[[{c.name}]]\npath = {c}\n" for c in sorted(CORPUS.iterdir()) if c.is_dir())
    (env.config / "khal" / "config").write_text(
        f"[calendars]\n{folders}[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
        "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
        f"local_timezone = {zone}\ndefault_timezone = {zone}\n")
    result = subprocess.run(
        ["khal", "list", "--format", "{title}\t{start}\t{end}\t{all-day}", "--day-format", "", start, end],
        env={**env.vars, "TZ": zone}, capture_output=True, text=True, timeout=120, check=True)
    tz = ZoneInfo(zone)
    listed = set()
    for line in result.stdout.splitlines():
        if not line.strip():
            continue
        title, first, last, all_day = line.split("\t")
        if all_day == "True":  # khal shows the last day of an all-day event
            begin = dt.datetime.fromisoformat(first).replace(tzinfo=tz)
            finish = (dt.datetime.fromisoformat(last) + dt.timedelta(days=1)).replace(tzinfo=tz)
        else:
            begin = dt.datetime.fromisoformat(first).replace(tzinfo=tz)
            finish = dt.datetime.fromisoformat(last).replace(tzinfo=tz)
        listed.add((title, int(begin.timestamp()), int(finish.timestamp())))
    return listed


# Titles of the corpus where khal departs from what calendar programs do; their listing is
# checked on its own below.
KHAL_DEPARTS = ("Choir", "Conference keynote", "Gallery opening", "Cancelled")


@pytest.mark.skipif(shutil.which("khal") is None, reason="khal is not installed")
@pytest.mark.parametrize("zone", ["Europe/Berlin", "America/New_York"])
def test_recurrence_agrees_with_khal(env, zone):
    env.grant("calendar", "full")
    shutil.copytree(CORPUS, env.calendars)
    payload = events(env, "--lookback-hours", "0", "--days", "61", now="2026-03-01 00:00:00", zone=zone)
    ours = {(e["title"], e["start"] // 1000, e["end"] // 1000) for e in payload["events"]}
    theirs = khal_listing(env, zone, "2026-03-01 00:00", "2026-05-01 00:00")
    assert len(ours) == len(payload["events"]) > 80

    def shared(listing):
        return {e for e in listing if not e[0].startswith(KHAL_DEPARTS)}
    assert shared(ours) == shared(theirs)


@pytest.mark.parametrize("zone", ["Europe/Berlin", "America/New_York"])
def test_versions_and_export_zones_where_khal_departs(env, zone):
    """Several versions of one series in one file (a program that appends instead of replacing):
    the one with the highest SEQUENCE counts, with every override, as in RFC 5545 a new sequence
    number replaces the event; khal lists the times of both versions. Floating times in a
    calendar that names X-WR-TIMEZONE are read in that zone, as the calendar programs that import
    such exports do, also when it carries a VALUE parameter; khal reads them in local time.
    Cancelled events, single or whole series, are not listed; khal lists them."""
    env.grant("calendar", "full")
    shutil.copytree(CORPUS, env.calendars)
    payload = events(env, "--lookback-hours", "0", "--days", "61", now="2026-03-01 00:00:00", zone=zone)
    listed = [(e["title"], e["start"] // 1000, e["end"] // 1000)
              for e in payload["events"] if e["title"].startswith(KHAL_DEPARTS)]

    def span(title, start, end, where="Europe/Berlin"):
        return (title, int(instant(start, where)), int(instant(end, where)))
    assert listed == [
        span("Choir", "2026-03-05 20:00", "2026-03-05 22:00"),
        span("Gallery opening", "2026-03-12 18:00", "2026-03-12 20:00", "America/Los_Angeles"),
        span("Choir concert", "2026-03-14 18:00", "2026-03-14 21:00"),
        span("Choir", "2026-03-19 20:00", "2026-03-19 22:00"),
        span("Choir", "2026-03-26 20:00", "2026-03-26 22:00"),
        span("Conference keynote", "2026-04-10 09:00", "2026-04-10 10:30", "America/New_York"),
    ]


def test_a_listing_without_threads_to_be_had_reads_on_its_own(env):
    """Under a process limit that leaves no thread to start, the listing reads every file on the
    calling thread. The limit holds only for a user without privileges, so the program runs as
    nobody, over a home it can read."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None or shutil.which("prlimit") is None:
        pytest.skip("needs root, setpriv and prlimit to run the program as nobody under a limit")
    nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    if subprocess.run([*nobody, "test", "-x", str(BIN / "calendar-helper")]).returncode != 0:
        pytest.skip("the build folder is not open to nobody")
    env.grant("calendar", "full")
    start = int(time.time()) + 3600
    write_events(env, "work", [(f"Event {i:03}", start + 60 * i, start + 60 * i + 30) for i in range(200)])
    home = pathlib.Path(tempfile.mkdtemp())
    try:
        shutil.copytree(env.root, home, dirs_exist_ok=True)
        for folder, _, files in os.walk(home):
            os.chmod(folder, 0o777)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.vars[key] = env.vars[key].replace(str(env.root), str(home))
        # The leak check stops the world with a thread of its own, which the limit refuses too.
        extra = {"LSAN_OPTIONS": "detect_leaks=0", "ASAN_OPTIONS": "detect_leaks=0"}
        result = subprocess.run([*nobody, "prlimit", "--nproc=1", "--", str(BIN / "calendar-helper"), "events"],
                                env={**env.vars, **extra}, capture_output=True, timeout=200)
    finally:
        shutil.rmtree(home)
    assert result.returncode == 0, result
    payload = json.loads(result.stdout)
    assert payload["ok"] is True
    assert titles(payload) == [f"Event {i:03}" for i in range(200)]
