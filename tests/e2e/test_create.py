"""calendar-helper create: a new event saved as one iCalendar file in the default calendar's folder,
read back for the payload, and readable by `events` and by khal."""
import datetime
import json
import os
import shutil
import subprocess
import time
import zoneinfo

import pytest

from conftest import BIN, BUNDLE_ID

HOUR_MS = 3_600_000
KHAL_TIME = "%Y-%m-%dT%H:%M:%S"
NO_DEFAULT = "No default calendar is set. Open Calendar and pick a default calendar for new events."


@pytest.fixture
def work(env):
    """Full access and a default calendar "Work" titled "Work calendar", holding one event and
    one file of another kind."""
    env.grant("calendar", "full")
    env.settings("[calendar]\ndefault = Work\n")
    folder = env.calendars / "Work"
    folder.mkdir(parents=True)
    (folder / "displayname").write_text("Work calendar\n")
    (folder / "existing.ics").write_bytes(
        b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:existing\r\n"
        b"DTSTAMP:20240101T000000Z\r\nDTSTART:20240101T090000Z\r\nDTEND:20240101T100000Z\r\n"
        b"SUMMARY:Existing\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    (folder / "notes.txt").write_text("not an event")
    return folder


def snapshot(folder):
    """Every entry of a folder with its bytes (None for a folder)."""
    return {p.name: None if p.is_dir() else p.read_bytes() for p in folder.iterdir()}


def new_files(folder, before):
    return sorted(set(snapshot(folder)) - set(before))


def soon_ms(hours=1):
    """A whole minute about `hours` from now, inside the default window of `events`."""
    now = int(time.time()) // 60 * 60
    return (now + hours * 3600) * 1000


def create(env, title, start, end, *more):
    return env.run("calendar-helper", "create", "--title", title, "--start", str(start), "--end", str(end), *more)


def ok_payload(r):
    assert r.returncode == 0 and r.stderr == b"", r
    assert r.stdout.count(b"\n") == 1
    return json.loads(r.stdout)


def listed(env):
    r = env.run("calendar-helper", "events")
    assert r.returncode == 0, r
    return {e["uid"]: e for e in json.loads(r.stdout)["events"]}


def khal_list(env, folder, day, tz="UTC"):
    (env.config / "khal").mkdir(exist_ok=True)
    (env.config / "khal" / "config").write_text(
        f"[calendars]\n[[work]]\npath = {folder}\n"
        f"[locale]\nlocal_timezone = {tz}\ndefault_timezone = {tz}\n"
        f"timeformat = %H:%M:%S\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
        f"datetimeformat = {KHAL_TIME}\nlongdatetimeformat = {KHAL_TIME}\n")
    r = subprocess.run(["khal", "list", "-o", "--day-format", "", "--format",
                        "{uid}|{title}|{start}|{end}|{all-day}", day, "3d"],
                       env={**env.vars, "TZ": tz}, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return {line.split("|")[0]: line.split("|")[1:] for line in r.stdout.splitlines() if line}


def khal_time(ms, tz="UTC"):
    return datetime.datetime.fromtimestamp(ms / 1000, zoneinfo.ZoneInfo(tz)).strftime(KHAL_TIME)


def error_payload(message):
    return {"ok": False, "reason": "error", "error": message, "status": "authorized", "authorized": False}


def test_new_event_is_one_file_listed_by_events_and_khal(env, work):
    before = snapshot(work)
    start = soon_ms()
    r = create(env, "Planning", start, start + HOUR_MS, "--location", "Room 4", "--notes", "Agenda")
    payload = ok_payload(r)
    uid = payload["uid"]
    assert payload == {"ok": True, "uid": uid, "title": "Planning", "start": start,
                       "end": start + HOUR_MS, "calendar": "Work calendar"}
    assert new_files(work, before) == [f"{uid}.ics"]
    assert {k: v for k, v in snapshot(work).items() if k in before} == before

    assert listed(env)[uid] == {"uid": uid, "title": "Planning", "start": start, "end": start + HOUR_MS,
                                "allDay": False, "calendar": "Work calendar", "location": "Room 4",
                                "description": "Agenda"}
    day = khal_time(start)[:10]
    assert khal_list(env, work, day)[uid] == ["Planning", khal_time(start), khal_time(start + HOUR_MS), "False"]


SPECIAL = 'a,b;c\\d\\n\ne\tf "quoted" \U0001F600\U0001F44D\U0001F3FD caf\u00e9 ' + "x" * 80


@pytest.mark.parametrize("title, location, notes, saved_title", [
    ("", None, None, "Untitled"),
    ("   ", None, None, "   "),
    ("Empty extras", "", "", "Empty extras"),
    (SPECIAL, SPECIAL + "@", SPECIAL + "!", SPECIAL),
], ids=["untitled", "spaces", "empty-extras", "special-characters"])
def test_texts_come_back_as_given(env, work, title, location, notes, saved_title):
    start = soon_ms(2)
    extra = []
    if location is not None:
        extra += ["--location", location]
    if notes is not None:
        extra += ["--notes", notes]
    payload = ok_payload(create(env, title, start, start + HOUR_MS, *extra))
    assert payload["title"] == saved_title
    text = (work / f"{payload['uid']}.ics").read_bytes().decode()
    assert ("LOCATION" in text, "DESCRIPTION" in text) == (bool(location), bool(notes))

    record = listed(env)[payload["uid"]]
    assert record["title"] == saved_title
    assert record.get("location") == (location or None)
    assert record.get("description") == (notes or None)


@pytest.mark.parametrize("start, end, shown", [
    ("1797477356796.7", "1797477356999.5", (1797477356797, 1797477357000)),
    ("+499.9", "+3600500.25", (500, 3600500)),
    ("-0.3", "+0.7", (0, 1)),
])
def test_milliseconds_come_back_as_given(env, work, start, end, shown):
    """The file holds whole seconds and the exact instants beside them; both the payload and the
    listing give the instants to the millisecond, halves away from zero."""
    base = soon_ms()

    def value(text):
        return text if text[0] not in "+-" else repr(base + float(text))

    payload = ok_payload(create(env, "Fractions", value(start), value(end)))
    expected = shown if start[0] not in "+-" else tuple(base + ms for ms in shown)
    assert (payload["start"], payload["end"]) == expected
    text = (work / f"{payload['uid']}.ics").read_bytes().decode()
    whole = datetime.datetime.fromtimestamp(round(float(value(start)) / 1000), datetime.timezone.utc)
    assert f"DTSTART:{whole.strftime('%Y%m%dT%H%M%SZ')}\r\n" in text
    assert "X-ORVANE-EXACT-DTSTART:" in text
    if start[0] in "+-":
        record = listed(env)[payload["uid"]]
        assert (record["start"], record["end"]) == expected


@pytest.mark.parametrize("start, end, all_day", [
    ("0001-01-01T00:00:00", "0001-01-01T00:00:01", False),
    ("1850-06-01T12:00:00", "1850-06-01T13:30:00", False),
    ("1850-06-01T00:00:00", "1850-06-02T00:00:00", True),
    ("3000-12-31T23:59:58", "3000-12-31T23:59:59", False),
])
def test_dates_from_year_1_to_3000(env, work, start, end, all_day):
    def ms(text):
        return int(datetime.datetime.fromisoformat(text + "+00:00").timestamp()) * 1000

    payload = ok_payload(create(env, "Far", ms(start), ms(end), *(["--all-day", "1"] if all_day else [])))
    assert (payload["start"], payload["end"]) == (ms(start), ms(end))


# All-day: the first day is the local day of the start; the last is the local day of the end,
# or the day before when the end is exactly a later midnight. Read back, the event runs from
# local midnight of its first day to local midnight after its last.
@pytest.mark.parametrize("tz, start, end, first, after_last", [
    ("UTC", "2024-05-01T10:00", "2024-05-01T11:00", "2024-05-01", "2024-05-02"),
    ("America/New_York", "2024-05-01T23:30", "2024-05-02T00:30", "2024-05-01", "2024-05-03"),
    ("America/New_York", "2024-05-01T00:00", "2024-05-03T00:00", "2024-05-01", "2024-05-03"),
    ("Europe/Berlin", "2024-03-31T00:00", "2024-03-31T00:00", "2024-03-31", "2024-04-01"),
    ("Pacific/Auckland", "2024-12-31T20:00", "2025-01-01T08:00", "2024-12-31", "2025-01-02"),
])
def test_all_day_event_takes_local_days(env, work, tz, start, end, first, after_last):
    zone = zoneinfo.ZoneInfo(tz)

    def ms(text):
        return int(datetime.datetime.fromisoformat(text).replace(tzinfo=zone).timestamp() * 1000)

    env.vars["TZ"] = tz
    payload = ok_payload(create(env, "Holiday", ms(start), ms(end), "--all-day", "1"))
    assert (payload["start"], payload["end"]) == (ms(first + "T00:00"), ms(after_last + "T00:00"))
    text = (work / f"{payload['uid']}.ics").read_bytes().decode()
    assert f"DTSTART;VALUE=DATE:{first.replace('-', '')}\r\n" in text
    assert f"DTEND;VALUE=DATE:{after_last.replace('-', '')}\r\n" in text
    last = (datetime.date.fromisoformat(after_last) - datetime.timedelta(days=1)).isoformat()
    assert khal_list(env, work, first, tz)[payload["uid"]] == ["Holiday", first, last, "True"]


@pytest.mark.parametrize("words, all_day", [
    (["--all-day", "+1"], True), (["--all-day", "true"], False), (["--all-day", "2"], False), (["--all-day"], False),
])
def test_only_the_value_one_makes_an_all_day_event(env, work, words, all_day):
    start = soon_ms()
    payload = ok_payload(create(env, "Maybe all day", start, start + HOUR_MS, *words))
    assert ("VALUE=DATE:" in (work / f"{payload['uid']}.ics").read_bytes().decode()) == all_day


@pytest.mark.parametrize("start, end, message", [
    ("1714557600000", "1714554000000",
     "The event's end (2024-05-01T09:00:00.000Z) is before its start (2024-05-01T10:00:00.000Z)."),
    ("nan", "1", "Invalid start: it must be a finite number of milliseconds since 1970-01-01 that fits "
                 "a 64-bit integer."),
    ("0", "-inf", "Invalid end: it must be a finite number of milliseconds since 1970-01-01 that fits "
                  "a 64-bit integer."),
    ("0", "1e19", "Invalid end: it must be a finite number of milliseconds since 1970-01-01 that fits "
                  "a 64-bit integer."),
    ("0", "32535216000000", "The event's dates must lie between the years 1 and 3000."),
])
def test_refused_times_save_nothing(env, work, start, end, message):
    before = snapshot(work)
    r = create(env, "Refused", start, end)
    assert (r.returncode, r.stderr) == (1, b"")
    assert json.loads(r.stdout) == error_payload(message)
    assert snapshot(work) == before


@pytest.mark.parametrize("settings", [
    None,
    "[calendar]\ndefault =\n",
    "[calendar]\ndefault = Missing\n",
    "[calendar]\ndefault = notes.txt\n",
    "[calendar]\ndefault = ../calendars/Work\n",
    "[calendar]\ndefault = .hidden\n",
    "[calendar]\ndefault = Work\ndirectory = /nonexistent/calendars\n",
])
def test_no_default_calendar(env, work, settings):
    (env.calendars / ".hidden").mkdir()
    (work / "notes.txt").rename(env.calendars / "notes.txt")
    if settings is None:
        (env.config / "orvane" / "platform.ini").unlink()
    else:
        env.settings(settings)
    before = snapshot(env.calendars), snapshot(work)
    r = create(env, "Nowhere", 0, 1000)
    assert (r.returncode, r.stderr) == (1, b"")
    assert json.loads(r.stdout) == error_payload(NO_DEFAULT)
    assert (snapshot(env.calendars), snapshot(work)) == before


PROMPT = "#!/bin/sh\nexit {}\n"


@pytest.mark.parametrize("grant, prompt_status, created", [
    ("denied", None, False),
    ("restricted", None, False),
    (None, 1, False),
    (None, 0, True),
])
def test_gate_comes_first(env, work, tmp_path, grant, prompt_status, created):
    (env.data / "orvane" / "privacy.ini").unlink()
    if grant:
        env.grant("calendar", grant)
    settings = "[calendar]\ndefault = Work\n"
    if prompt_status is not None:
        prompt = tmp_path / "prompt"
        prompt.write_text(PROMPT.format(prompt_status))
        prompt.chmod(0o755)
        settings += f"[privacy]\nprompt = {prompt}\n"
    env.settings(settings)
    before = snapshot(work)
    r = create(env, "Gated", 0, 1000)
    if created:
        assert ok_payload(r)["title"] == "Gated"
        assert len(new_files(work, before)) == 1
        return
    status = grant or "denied"
    assert (r.returncode, r.stderr) == (1, b"")
    assert json.loads(r.stdout) == {
        "ok": False, "reason": "denied", "status": status, "authorized": False,
        "needsSettings": status == "denied",
        "error": "Calendar access denied. Enable Orvane in System Settings \u2192 Privacy & Security "
                 "\u2192 Calendars (Full Access)."}
    assert snapshot(work) == before


def test_twenty_at_once_give_twenty_distinct_files(env, work):
    before = snapshot(work)
    start = soon_ms()
    runs = [subprocess.Popen([str(BIN / "calendar-helper"), "create", "--title", f"Run {i}", "--start",
                              str(start + i * 60000), "--end", str(start + HOUR_MS)],
                             env=env.vars, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for i in range(20)]
    payloads = []
    for run in runs:
        out, err = run.communicate(timeout=120)
        assert (run.returncode, err) == (0, b"")
        payloads.append(json.loads(out))
    uids = {p["uid"] for p in payloads}
    assert len(uids) == 20
    assert new_files(work, before) == sorted(f"{uid}.ics" for uid in uids)
    assert {k: v for k, v in snapshot(work).items() if k in before} == before
    records = listed(env)
    assert sorted(records[p["uid"]]["title"] for p in payloads) == sorted(f"Run {i}" for i in range(20))


def run_without_dac_override(env, *words):
    """Runs calendar-helper so that file permissions apply even to root."""
    prefix = []
    if os.geteuid() == 0:
        prefix = ["setpriv", "--bounding-set=-dac_override,-dac_read_search",
                  "--inh-caps=-dac_override,-dac_read_search"]
    return subprocess.run([*prefix, str(BIN / "calendar-helper"), *words], env=env.vars,
                          capture_output=True, timeout=60)


def test_read_only_folder(env, work):
    work.chmod(0o555)
    try:
        before = snapshot(work)
        r = run_without_dac_override(env, "create", "--title", "Locked", "--start", "0", "--end", "1000")
        assert (r.returncode, r.stderr) == (1, b"")
        assert json.loads(r.stdout) == error_payload(f"Could not save the event in {work}: Permission denied.")
        assert snapshot(work) == before
    finally:
        work.chmod(0o755)


def test_a_data_folder_whose_name_is_not_utf8(env, tmp_path):
    """The message of a store error names the folder, in text: bytes that are not UTF-8 become
    U+FFFD."""
    data = tmp_path / os.fsdecode(b"donn\xe9es")
    (data / "orvane").mkdir(parents=True)
    (data / "orvane" / "privacy.ini").write_text(f"[{BUNDLE_ID}]\ncalendar = full\n")
    work = data / "calendars" / "Work"
    work.mkdir(parents=True)
    env.settings("[calendar]\ndefault = Work\n")
    env.vars["XDG_DATA_HOME"] = str(data)
    work.chmod(0o555)
    try:
        r = run_without_dac_override(env, "create", "--title", "Locked", "--start", "0", "--end", "1000")
    finally:
        work.chmod(0o755)
    assert (r.returncode, r.stderr) == (1, b"")
    shown = str(work).replace("\udce9", "\ufffd")
    assert json.loads(r.stdout) == error_payload(f"Could not save the event in {shown}: Permission denied.")


def test_full_disk(env, tmp_path):
    """The calendar root is a small tmpfs, filled up, in a mount namespace of the run's own."""
    if shutil.which("unshare") is None:
        pytest.skip("unshare is not available")
    env.grant("calendar", "full")
    root = tmp_path / "small"
    root.mkdir()
    env.settings(f"[calendar]\ndefault = Work\ndirectory = {root}\n")
    script = ('mount -t tmpfs -o size=64k tmpfs "$1" && mkdir "$1/Work" && '
              '{ dd if=/dev/zero of="$1/Work/filler" bs=4096 2>/dev/null; true; } && shift && '
              '"$@" > "$OUT"; status=$?; ls -A "$ROOT/Work" > "$LISTING"; exit $status')
    flags = ["-m"] if os.geteuid() == 0 else ["-rm"]
    out, listing = tmp_path / "out", tmp_path / "listing"
    probe = subprocess.run(["unshare", *flags, "true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("mount namespaces are not available here")
    r = subprocess.run(["unshare", *flags, "sh", "-c", script, "sh", str(root), str(BIN / "calendar-helper"),
                        "create", "--title", "No room", "--start", "0", "--end", "1000"],
                       env={**env.vars, "OUT": str(out), "ROOT": str(root), "LISTING": str(listing)},
                       capture_output=True, timeout=60)
    assert (r.returncode, r.stderr) == (1, b"")
    assert json.loads(out.read_bytes()) == error_payload(
        f"Could not save the event in {root}/Work: No space left on device.")
    assert listing.read_text() == "filler\n"
