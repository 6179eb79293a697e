"""`calendar-helper events` answered from its index in ${XDG_CACHE_HOME}/orvane: the listing is the one
that reading every file gives, run after run, whatever happens to the files or to the index."""
import importlib.machinery
import importlib.util
import json
import os
import pwd
import random
import shutil
import signal
import sqlite3
import stat
import subprocess
import threading
import time

import pytest

from conftest import BIN, FIXTURES
from test_events import clock_at

CORPUS = FIXTURES / "agenda_corpus"
NOW = "2026-03-20 09:00:00"
OURS = 0x4F52564E  # the index's application id
SCHEMA = 3


def load_bench():
    path = FIXTURES.parent.parent.parent / "bench" / "events_bench"
    loader = importlib.machinery.SourceFileLoader("events_bench", str(path))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("events_bench", loader))
    loader.exec_module(module)
    return module


def index_path(env):
    return env.cache / "orvane" / "calendar-index.sqlite"


def run_events(env, *args, zone="Europe/Berlin", direct=False, prefix=(), cache=None, real_clock=False):
    """(listing without its clock reading, standard error, exit status) of one run, at NOW or, with
    `real_clock`, now: only files changed 2 s before the clock's now are kept in the index."""
    extra = dict({} if real_clock else clock_at(NOW, env), TZ=zone)
    if direct:
        # A cache folder that cannot be made: the listing reads every file itself.
        blocker = env.root / "not-a-folder"
        blocker.write_text("")
        extra["XDG_CACHE_HOME"] = str(blocker / "cache")
    elif cache:
        extra["XDG_CACHE_HOME"] = str(cache)
    result = subprocess.run([*prefix, str(BIN / "calendar-helper"), "events", *args], env={**env.vars, **extra},
                            capture_output=True, timeout=120)
    payload = json.loads(result.stdout) if result.stdout else None
    if payload:
        payload.pop("updatedAt")
    return payload, result.stderr, result.returncode


def assert_same_as_direct(env, *args, zone="Europe/Berlin", real_clock=False, **how):
    listed, stderr, status = run_events(env, *args, zone=zone, real_clock=real_clock, **how)
    direct, _, _ = run_events(env, *args, zone=zone, direct=True, real_clock=real_clock)
    assert (stderr, status) == (b"", 0)
    assert listed == direct
    return listed


def index_state(env):
    """(application id, schema version, folders) of the index, as any SQLite reader sees it."""
    with sqlite3.connect(index_path(env)) as db:
        return (db.execute("PRAGMA application_id").fetchone()[0], db.execute("PRAGMA user_version").fetchone()[0],
                sorted(bytes(row[0]).decode() for row in db.execute("SELECT name FROM folders")))


@pytest.fixture
def corpus(env):
    env.grant("calendar", "full")
    shutil.copytree(CORPUS, env.calendars)
    return env


@pytest.mark.parametrize("zone", ["Europe/Berlin", "America/New_York", "Asia/Tokyo"])
@pytest.mark.parametrize("args", [(), ("--days", "45", "--lookback-hours", "400"), ("--days", "1")])
def test_the_corpus_lists_as_read_directly_run_after_run(corpus, zone, args):
    for _ in range(3):
        assert_same_as_direct(corpus, *args, zone=zone)
    assert index_state(corpus) == (OURS, SCHEMA, ["home", "travel", "work"])


def test_a_generated_root_through_edits_and_zones(env):
    env.grant("calendar", "full")
    bench = load_bench()
    folders, _ = bench.generate(env.calendars, 800, 40, time.mktime(time.strptime(NOW, "%Y-%m-%d %H:%M:%S")))
    time.sleep(2.1)  # files changed within 2 s are read again, whatever the index holds
    steps = [
        ("cold", lambda: None),
        ("warm", lambda: None),
        ("one file changed in place", lambda: bench.change_some(folders, 0.002, bench.random.Random(1))),
        ("a calendar renamed", lambda: (folders[0] / "displayname").write_text("Renamed\n")),
        ("a file gone", lambda: next(folders[1].glob("series-*.ics")).unlink()),
        ("a file renamed", lambda: next(folders[2].glob("single-*.ics")).rename(folders[3] / "moved.ics")),
    ]
    for what, change in steps:
        change()
        for zone in ("Europe/Berlin", "America/New_York"):
            assert assert_same_as_direct(env, "--days", "30", zone=zone)["eventCount"] > 0, what


def lock_index(env):
    """A process of our own that holds the index locked until it is ended."""
    script = ("import sqlite3, sys, time\n"
              "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
              "db.execute('PRAGMA locking_mode = EXCLUSIVE')\n"
              "db.execute('BEGIN EXCLUSIVE')\n"
              "db.execute(\"UPDATE meta SET value = value WHERE key = 'environment'\")\n"
              "print('locked', flush=True)\n"
              "time.sleep(60)\n")
    locker = subprocess.Popen(["/usr/bin/python3", "-c", script, str(index_path(env))], stdout=subprocess.PIPE, text=True)
    assert locker.stdout.readline().strip() == "locked"
    return locker


def in_mount_namespace(setup):
    """A prefix that runs the program in a mount namespace of its own after `setup` (shell)."""
    if shutil.which("unshare") is None:
        pytest.skip("unshare is not available")
    flags = ["-m"] if os.geteuid() == 0 else ["-rm"]
    if subprocess.run(["unshare", *flags, "true"], capture_output=True).returncode != 0:
        pytest.skip("mount namespaces are not available here")
    return ["unshare", *flags, "sh", "-c", setup + ' && exec "$@"', "sh"]


def without_dac_override():
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-dac_override,-dac_read_search"]


@pytest.mark.parametrize("fault", ["corrupt", "a folder in its place", "read-only cache folder", "locked",
                                   "disk full", "older schema", "tables missing", "another program's database"])
def test_a_faulty_index_gives_the_direct_listing(corpus, fault):
    index = index_path(corpus)
    index.parent.mkdir(parents=True)
    prefix = []
    locker = None
    if fault == "corrupt":
        index.write_bytes(b"SQLite format 3\x00" + os.urandom(8192))
    elif fault == "a folder in its place":
        index.mkdir()
    elif fault == "read-only cache folder":
        index.parent.chmod(0o555)
        prefix = without_dac_override()
    elif fault == "locked":
        assert_same_as_direct(corpus)
        (corpus.calendars / "work" / "review.ics").touch()  # a change the listing would write
        locker = lock_index(corpus)
    elif fault == "disk full":
        prefix = in_mount_namespace(f'mount -t tmpfs -o size=64k tmpfs "{corpus.cache}" && '
                                                      f'{{ dd if=/dev/zero of="{corpus.cache}/filler" bs=4096 '
                                                      '2>/dev/null; true; }')
    elif fault == "older schema":
        with sqlite3.connect(index) as db:
            db.executescript(f"PRAGMA application_id = {OURS}; PRAGMA user_version = {SCHEMA - 1}; "
                             "CREATE TABLE folders(name BLOB PRIMARY KEY, files BLOB); "
                             "INSERT INTO folders VALUES(x'776f726b', x'00');")
    elif fault == "tables missing":
        with sqlite3.connect(index) as db:
            db.executescript(f"PRAGMA application_id = {OURS}; PRAGMA user_version = {SCHEMA}; "
                             "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;")
    elif fault == "another program's database":
        with sqlite3.connect(index) as db:
            db.executescript("PRAGMA application_id = 7; PRAGMA user_version = 1; CREATE TABLE meta(key, value);")
    try:
        began = time.monotonic()
        for _ in range(2):
            assert_same_as_direct(corpus, prefix=prefix)
        assert time.monotonic() - began < 10
    finally:
        index.parent.chmod(0o755)
        if locker:
            locker.kill()
            locker.wait()
    if fault in ("corrupt", "older schema", "tables missing", "another program's database"):
        assert index_state(corpus) == (OURS, SCHEMA, ["home", "travel", "work"])
    if fault == "a folder in its place":
        assert index.is_dir()
    if fault == "read-only cache folder":
        assert not index.exists()


def test_listings_beside_new_events_never_see_half_an_index(corpus):
    corpus.settings("[calendar]\ndefault = work\n")
    assert_same_as_direct(corpus)
    created, failures = [], []

    def create_some():
        for i in range(12):
            start = int(time.mktime(time.strptime(NOW, "%Y-%m-%d %H:%M:%S"))) * 1000 + i * 3_600_000
            r = corpus.run("calendar-helper", "create", "--title", f"New {i}", "--start", str(start),
                           "--end", str(start + 1_800_000), extra_env=clock_at(NOW, corpus))
            (created if r.returncode == 0 and r.stderr == b"" else failures).append(i)

    def list_some(out):
        for _ in range(8):
            out.append(run_events(corpus))

    listings = [[], []]
    threads = [threading.Thread(target=create_some)] + [threading.Thread(target=list_some, args=(l,)) for l in listings]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == [] and len(created) == 12

    def events_of(payload):
        return {(e["uid"], e["title"], e["start"], e["end"]) for e in payload["events"]}

    final = assert_same_as_direct(corpus)
    first = {e for e in events_of(final) if not e[1].startswith("New ")}
    for payload, stderr, status in (run for l in listings for run in l):
        assert (stderr, status) == (b"", 0)
        # Each listing shows the calendar as it was at one moment: all it held before, and some
        # of the new events.
        assert first <= events_of(payload) <= events_of(final)


def many_events(env, files, per_file, notes=""):
    """`files` files of `per_file` single events each, spread over the ten months around now."""
    now = time.time()
    folder = env.calendars / "big"
    folder.mkdir(parents=True)
    for f in range(files):
        body = []
        for i in range(per_file):
            start = now - 150 * 86400 + (i * files + f) * (300 * 86400 / (files * per_file))
            body.append(f"BEGIN:VEVENT\r\nUID:e-{f}-{i}\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Event {f}.{i}\r\n"
                        f"DTSTART:{time.strftime('%Y%m%dT%H%M%SZ', time.gmtime(start))}\r\nDURATION:PT30M\r\n"
                        f"{notes}END:VEVENT\r\n")
        (folder / f"file-{f}.ics").write_text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" +
                                              "".join(body) + "END:VCALENDAR\r\n", newline="")
    time.sleep(2.1)  # files changed within 2 s are read again, whatever the index holds


def test_a_listing_paused_while_it_reads_hides_nothing_from_the_next(env):
    env.grant("calendar", "full")
    # Files of 5,000 events: each is parsed well within a file's 2 seconds even in a sanitized
    # build on a busy machine, so only the pause cuts a read short.
    many_events(env, 12, 5_000)
    for pause_after in (0.25, 0.5, 1.0):
        shutil.rmtree(index_path(env).parent, ignore_errors=True)
        command = [str(BIN / "calendar-helper"), "events"]
        paused = subprocess.Popen(command, env={**env.vars, "TZ": "Europe/Berlin"},
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(pause_after)
        paused.send_signal(signal.SIGSTOP)
        time.sleep(3)
        paused.send_signal(signal.SIGCONT)
        assert paused.wait(timeout=60) == 0
        listed = assert_same_as_direct(env, real_clock=True)
        assert listed["eventCount"] > 3000, pause_after


def peak_kib(env, *args, direct=False):
    """(payload, peak resident memory in KiB) of one `events` run."""
    extra = {"TZ": "Europe/Berlin"}
    if direct:
        extra["XDG_CACHE_HOME"] = str(env.root / "no-cache")
        (env.root / "no-cache").write_text("")
    process = subprocess.Popen([str(BIN / "calendar-helper"), "events", *args], env={**env.vars, **extra},
                               stdout=subprocess.PIPE)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    assert process.returncode == 0
    payload = json.loads(out)
    payload.pop("updatedAt")
    return payload, usage.ru_maxrss


def test_notes_of_megabytes_cost_the_index_no_more_than_the_direct_read(env):
    env.grant("calendar", "full")
    notes = "DESCRIPTION:" + "Long notes, " * (7_300_000 // 12) + "\r\n"
    many_events(env, 8, 1, notes=notes)
    direct, direct_peak = peak_kib(env, "--days", "160", "--lookback-hours", "3700", direct=True)
    assert direct["eventCount"] == 8
    assert len(direct["events"][0]["description"]) == 400
    for run in ("cold", "warm"):
        began = time.monotonic()
        indexed, peak = peak_kib(env, "--days", "160", "--lookback-hours", "3700")
        assert indexed == direct, run
        assert peak < direct_peak + 20_000, (run, peak, direct_peak)
        assert time.monotonic() - began < 10
    assert index_path(env).stat().st_size < 1_000_000


def stored_blobs(env):
    with sqlite3.connect(index_path(env)) as db:
        return ([("weeks", row) for row in db.execute("SELECT id, events FROM weeks")] +
                [("fileparts", row) for row in db.execute("SELECT rowid, files FROM fileparts")])


def put_blob(env, table, row_id, blob):
    with sqlite3.connect(index_path(env)) as db:
        column = "events" if table == "weeks" else "files"
        key = "id" if table == "weeks" else "rowid"
        db.execute(f"UPDATE {table} SET {column} = ? WHERE {key} = ?", (blob, row_id))


def test_a_damaged_index_gives_the_direct_listing_and_is_made_anew(env):
    env.grant("calendar", "full")
    many_events(env, 6, 40)
    listed = assert_same_as_direct(env, real_clock=True)
    assert listed["eventCount"] > 10
    title = listed["events"][0]["title"].encode()
    for table, (row_id, blob) in stored_blobs(env):
        put_blob(env, table, row_id, blob.replace(title, b"\xff" + title[1:]))
    for _ in range(2):
        assert assert_same_as_direct(env, real_clock=True) == listed
    assert all(b"\xff" + title[1:] not in r[1] for _, r in stored_blobs(env))

    rng = random.Random(5)
    for _ in range(60):
        table, (row_id, blob) = rng.choice(stored_blobs(env))
        damaged = bytearray(blob)
        damaged[rng.randrange(len(damaged))] ^= 1 << rng.randrange(8)
        put_blob(env, table, row_id, bytes(damaged))
        assert assert_same_as_direct(env, real_clock=True) == listed


CRAFTED = {
    "weeks as an endless view": "DROP TABLE weeks; CREATE VIEW weeks(id, week, folder, events) AS "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                "SELECT i, i % 7, 1, x'' FROM n;",
    "a trigger": "CREATE TRIGGER t AFTER UPDATE ON folders BEGIN DELETE FROM meta; END;",
    "a column of another type": "DROP TABLE fileparts; CREATE TABLE fileparts(folder INTEGER NOT NULL, "
                                "part TEXT NOT NULL, files BLOB NOT NULL, PRIMARY KEY(folder, part));",
    "another index": "CREATE INDEX extra ON weeks(folder);",
}


@pytest.mark.parametrize("craft", CRAFTED)
def test_an_index_of_another_shape_gives_the_direct_listing_in_time(corpus, craft):
    listed = assert_same_as_direct(corpus)
    with sqlite3.connect(index_path(corpus)) as db:
        db.executescript(CRAFTED[craft])
    began = time.monotonic()
    assert assert_same_as_direct(corpus) == listed
    assert time.monotonic() - began < 10
    with sqlite3.connect(index_path(corpus)) as db:
        assert db.execute("SELECT count(*) FROM sqlite_schema WHERE type IN ('view', 'trigger')").fetchone()[0] == 0


def test_the_index_is_the_users_alone(corpus):
    listed = assert_same_as_direct(corpus)
    folder = index_path(corpus).parent
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700
    for name in ("calendar-index.sqlite", "calendar-index.sqlite-wal"):
        assert stat.S_IMODE((folder / name).stat().st_mode) == 0o600, name
    # Made by an earlier version, open to others: closed.
    folder.chmod(0o755)
    index_path(corpus).chmod(0o644)
    assert_same_as_direct(corpus)
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700
    assert stat.S_IMODE(index_path(corpus).stat().st_mode) == 0o600
    assert listed["eventCount"] > 0


@pytest.mark.parametrize("case", ["writable by others", "a link to another folder", "a link at the index",
                                  "another user's folder"])
def test_a_cache_folder_that_others_could_change_is_not_used(corpus, case, tmp_path):
    folder = index_path(corpus).parent
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir(mode=0o700)
    if case == "writable by others":
        folder.mkdir(mode=0o777)
        folder.chmod(0o777)
    elif case == "a link to another folder":
        folder.symlink_to(elsewhere)
    elif case == "a link at the index":
        folder.mkdir(mode=0o700)
        index_path(corpus).symlink_to(elsewhere / "planted.sqlite")
    else:
        if os.geteuid() != 0:
            pytest.skip("needs root to make a folder of another user")
        folder.mkdir(mode=0o700)
        nobody = pwd.getpwnam("nobody")
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
    for _ in range(2):
        assert_same_as_direct(corpus)
    assert list(elsewhere.iterdir()) == []
    if case != "a link at the index":
        assert not index_path(corpus).exists()
