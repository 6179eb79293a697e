"""`calendar-helper events` answered from its index in ${XDG_CACHE_HOME}/orvane: the listing is the one
that reading every file gives, run after run, whatever happens to the files or to the index."""
import importlib.machinery
import importlib.util
import json
import os
import shutil
import sqlite3
import subprocess
import threading
import time

import pytest

from conftest import BIN, FIXTURES
from test_events import clock_at

CORPUS = FIXTURES / "agenda_corpus"
NOW = "2026-03-20 09:00:00"
OURS = 0x4F52564E  # the index's application id
SCHEMA = 2


def load_bench():
    path = FIXTURES.parent.parent.parent / "bench" / "events_bench"
    loader = importlib.machinery.SourceFileLoader("events_bench", str(path))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("events_bench", loader))
    loader.exec_module(module)
    return module


def index_path(env):
    return env.cache / "orvane" / "calendar-index.sqlite"


def run_events(env, *args, zone="Europe/Berlin", direct=False, prefix=(), cache=None):
    """(listing without its clock reading, standard error, exit status) of one run."""
    extra = dict(clock_at(NOW, env), TZ=zone)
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


def assert_same_as_direct(env, *args, zone="Europe/Berlin", **how):
    listed, stderr, status = run_events(env, *args, zone=zone, **how)
    direct, _, _ = run_events(env, *args, zone=zone, direct=True)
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
