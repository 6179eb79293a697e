"""calendar-helper's command line: the status payload, usage lines and exit statuses."""
import json
import shutil
import time

import pytest

from conftest import BUNDLE_ID
from test_events import write_events

STATUS = {
    None: ("notDetermined", False, True, False),
    "0": ("notDetermined", False, True, False),
    "restricted": ("restricted", False, False, True),
    "1": ("restricted", False, False, True),
    "denied": ("denied", False, False, True),
    "full": ("authorized", True, False, False),
    "3": ("authorized", True, False, False),
    "write-only": ("writeOnly", False, True, True),
    "4": ("writeOnly", False, True, True),
    "5": ("unknown", False, False, False),
    "-1": ("unknown", False, False, False),
}


@pytest.mark.parametrize("grant", list(STATUS))
@pytest.mark.parametrize("words", [[], ["status"], ["status", "--days", "3"]])
def test_status_payload_for_every_state(env, grant, words):
    if grant is not None:
        env.grant("calendar", grant)
    r = env.run("calendar-helper", *words)
    label, authorized, can_request, needs_settings = STATUS[grant]
    assert r.returncode == 0 and r.stderr == b""
    assert r.stdout.endswith(b"\n") and r.stdout.count(b"\n") == 1
    assert json.loads(r.stdout) == {"ok": True, "platform": "darwin", "status": label,
                                    "authorized": authorized, "canRequest": can_request,
                                    "needsSettings": needs_settings}


@pytest.mark.parametrize("records", [
    b"", b"\x00\xff\xfe garbage", b"[unterminated\n", b"[other.bundle]\ncalendar = full\n",
    b"x" * (3 << 20),
])
def test_any_records_file_reads_as_not_determined(env, records):
    (env.data / "orvane").mkdir()
    (env.data / "orvane" / "privacy.ini").write_bytes(records)
    r = env.run("calendar-helper", "status")
    assert r.returncode == 0 and json.loads(r.stdout)["status"] == "notDetermined"


def test_records_path_that_is_a_directory(env):
    (env.data / "orvane" / "privacy.ini").mkdir(parents=True)
    r = env.run("calendar-helper", "status")
    assert r.returncode == 0 and json.loads(r.stdout)["status"] == "notDetermined"


@pytest.mark.parametrize("variable, folder, default", [
    ("XDG_CONFIG_HOME", "config", ".config"),
    ("XDG_DATA_HOME", "data", ".local/share"),
    ("XDG_CACHE_HOME", "cache", ".cache"),
])
def test_a_relative_xdg_folder_is_ignored(env, variable, folder, default):
    """A relative XDG_*_HOME names no folder of the user's: the default under HOME serves, whatever
    the working folder holds under that name."""
    now = time.time()
    env.grant("calendar", "full")
    write_events(env, "mine", [("mine", now + 3600, now + 7200)])
    home_default = env.root / default
    home_default.parent.mkdir(parents=True, exist_ok=True)
    home_default.symlink_to(getattr(env, folder))
    # What the relative name holds in the working folder: a refusal, other calendars, settings
    # that point at them.
    work = env.root / "work"
    decoy = work / "relative"
    (decoy / "orvane").mkdir(parents=True)
    (decoy / "orvane" / "privacy.ini").write_text(f"[{BUNDLE_ID}]\ncalendar = denied\n")
    (decoy / "orvane" / "platform.ini").write_text(f"[calendar]\ndirectory = {decoy / 'calendars'}\n")
    (decoy / "calendars" / "decoy").mkdir(parents=True)
    shutil.copy(next((env.calendars / "mine").glob("*.ics")), decoy / "calendars" / "decoy")

    r = env.run("calendar-helper", "events", "--days", "1", extra_env={variable: "relative"}, cwd=work)
    assert r.returncode == 0, r.stdout
    assert [(e["title"], e["calendar"]) for e in json.loads(r.stdout)["events"]] == [("mine", "mine")]
    assert sorted(p.name for p in (decoy / "orvane").iterdir()) == ["platform.ini", "privacy.ini"]


@pytest.mark.parametrize("word, detail", [
    (b"Status", b"Status"),
    (b"STATUS", b"STATUS"),
    (b"status ", b"status "),
    (b"--days", b"--days"),
    (b"", b""),
    (b'say "hi" \\ there', b'say \\"hi\\" \\\\ there'),
    (b"tab\there\x01", b"tab\\there\\u0001"),
    (b"caf\xc3\xa9", b"caf\xc3\xa9"),
    (b"bad\xff\xfeutf8", b"bad\xef\xbf\xbd\xef\xbf\xbdutf8"),
])
def test_unknown_command_line(env, word, detail):
    r = env.run("calendar-helper", word, "--days", "3")
    assert r.returncode == 2 and r.stdout == b""
    assert r.stderr == b'{"ok":false,"error":"unknown-command","detail":"' + detail + b'"}\n'
    assert json.loads(r.stderr)["detail"] == word.decode("utf-8", "replace")


@pytest.mark.parametrize("words", [
    [],
    ["--title", "x"],
    ["--title", "x", "--start", "1"],
    ["--start", "1", "--end", "2"],
    ["--title", "x", "--start", " 5", "--end", "2"],
    ["--title", "x", "--start", "5 ", "--end", "2"],
    ["--title", "x", "--start", "1", "--end", "abc"],
    ["--title", "--start", "--start", "1", "--end", "2"],
])
def test_create_missing_args_before_any_access_check(env, words):
    r = env.run("calendar-helper", "create", *words)
    assert r.returncode == 2 and r.stdout == b""
    assert r.stderr == b'{"ok":false,"error":"missing-args","detail":"title/start/end required"}\n'
    assert len(r.stderr) == 72


def test_embedded_property_list(env, tmp_path):
    import plistlib
    import subprocess
    from conftest import BIN, BUNDLE_ID
    out = tmp_path / "info.plist"
    subprocess.run(["objcopy", "--dump-section", f"__info_plist={out}", str(BIN / "calendar-helper"),
                    str(tmp_path / "copy")], check=True)
    assert plistlib.loads(out.read_bytes()) == {
        "CFBundleIdentifier": BUNDLE_ID,
        "CFBundleName": "Orvane",
        "CFBundleDisplayName": "Orvane",
        "CFBundleVersion": "1.0.0",
        "LSUIElement": True,
        "NSCalendarsUsageDescription":
            "Orvane shows your upcoming events from Apple Calendar so your schedule stays in one place.",
        "NSCalendarsFullAccessUsageDescription":
            "Orvane reads your calendars to show a live agenda of upcoming events inside the app.",
    }
