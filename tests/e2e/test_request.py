"""calendar-helper request and the access gate, with scripted permission prompts."""
import json
import os
import pathlib
import signal
import subprocess
import time

import pytest

from conftest import BIN, BUNDLE_ID

ARROW = "\u2192"
NOT_GRANTED = ("Calendar access was not granted. Enable Full Access for Orvane in System Settings "
               f"{ARROW} Privacy & Security {ARROW} Calendars.")
DENIED = f"Calendar access denied. Enable Orvane in System Settings {ARROW} Privacy & Security {ARROW} Calendars (Full Access)."
WRITE_ONLY = (f"Calendar is Write Only. Orvane needs Full Access to read events. Open System Settings {ARROW} "
              f"Privacy & Security {ARROW} Calendars, find Orvane, and turn on Full Access.")
TIMED_OUT = (f"Calendar permission dialog timed out. Open System Settings {ARROW} Privacy & Security "
             f"{ARROW} Calendars and enable Full Access for Orvane.")
USAGE_TEXT = "Orvane reads your calendars to show a live agenda of upcoming events inside the app."

ACCESS = {"ok": True, "status": "authorized", "authorized": True}

# A prompt that never answers, leaving behind the ids of itself and of a child it started.
HANG = 'echo $$ >> "$(dirname "$0")/pids"\nsleep 300 &\necho $! >> "$(dirname "$0")/pids"\nwait\n'


def denial(status, reason, message, needs_settings):
    return {"ok": False, "reason": reason, "status": status, "authorized": False,
            "needsSettings": needs_settings, "error": message}


def use_prompt(env, body):
    """Configures a prompt program with this shell body; it leaves a mark when it runs."""
    script = env.root / "prompt"
    script.write_text('#!/bin/sh\ntouch "$(dirname "$0")/prompted"\n' + body)
    script.chmod(0o755)
    env.settings(f"[privacy]\nprompt = {script}\n")
    return script


def prompted(env):
    return (env.root / "prompted").exists()


def records(env):
    path = env.data / "orvane" / "privacy.ini"
    return path.read_text() if path.is_file() else ""


def payload(r):
    assert r.stderr == b""
    assert r.stdout.endswith(b"\n") and r.stdout.count(b"\n") == 1, r.stdout
    return json.loads(r.stdout)


def ended(pid, within=3.0):
    """The process is gone, or a zombie that its new parent has not reaped yet."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except FileNotFoundError:
            return True
        if stat[stat.rindex(")") + 2] == "Z":
            return True
        time.sleep(0.02)
    return False


def prompt_pids(env):
    return [int(line) for line in (env.root / "pids").read_text().split()]


@pytest.mark.parametrize("body, status, expected, code, record", [
    ("exit 0", "authorized", ACCESS, 0, "calendar=full"),
    ("exit 1", "denied", denial("denied", "denied", DENIED, True), 1, "calendar=denied"),
    ("exit 3", None, denial("notDetermined", "denied", NOT_GRANTED, False), 1, None),
    ("kill -SEGV $$", None, denial("notDetermined", "denied", NOT_GRANTED, False), 1, None),
    ("kill -KILL $$", None, denial("notDetermined", "denied", NOT_GRANTED, False), 1, None),
    # Garbage on both streams of the prompt, a fake payload among it, never reaches ours.
    ('echo \'{"ok":false}\'; head -c 200000 /dev/urandom; echo junk >&2; exit 0', "authorized", ACCESS, 0,
     "calendar=full"),
], ids=["allow", "refuse", "dismiss", "crash", "killed", "garbage"])
def test_answer_of_the_prompt(env, body, status, expected, code, record):
    use_prompt(env, body)
    r = env.run("calendar-helper", "request")
    assert (payload(r), r.returncode) == (expected, code)
    assert prompted(env)
    if record:
        assert f"[{BUNDLE_ID}]\n{record}\n" in records(env)
    else:
        assert "calendar" not in records(env)
    if status:
        assert payload(env.run("calendar-helper", "status"))["status"] == status


def test_prompt_gets_the_service_the_application_and_the_usage_text(env):
    use_prompt(env, 'printf "%s\\n" "$@" > "$(dirname "$0")/words"\nexit 1\n')
    env.run("calendar-helper", "request")
    assert (env.root / "words").read_text() == f"calendar\n{BUNDLE_ID}\nOrvane\n{USAGE_TEXT}\n"


@pytest.mark.parametrize("grant, expected, code", [
    ("full", ACCESS, 0),
    ("denied", denial("denied", "denied", DENIED, True), 1),
    ("restricted", denial("restricted", "denied", DENIED, False), 1),
])
def test_decided_states_never_start_the_prompt(env, grant, expected, code):
    use_prompt(env, "exit 0")
    env.grant("calendar", grant)
    r = env.run("calendar-helper", "request")
    assert (payload(r), r.returncode) == (expected, code)
    assert not prompted(env)


def test_write_only_and_no_answer_ends_after_eight_seconds(env):
    use_prompt(env, HANG)
    env.grant("calendar", "write-only")
    start = time.monotonic()
    r = env.run("calendar-helper", "request")
    took = time.monotonic() - start
    assert (payload(r), r.returncode) == (denial("writeOnly", "needsSettings", WRITE_ONLY, True), 1)
    assert 8 <= took < 11
    # The helper exited while the prompt was still open: the prompt went with it.
    assert all(ended(pid) for pid in prompt_pids(env))


@pytest.mark.parametrize("how", [signal.SIGKILL, signal.SIGTERM])
def test_prompt_ends_when_the_helper_is_killed(env, how):
    use_prompt(env, HANG)
    helper = subprocess.Popen([str(BIN / "calendar-helper"), "request"], env=env.vars,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    pids = env.root / "pids"
    deadline = time.monotonic() + 10
    while (not pids.exists() or len(pids.read_text().split()) < 2) and time.monotonic() < deadline:
        time.sleep(0.02)
    helper.send_signal(how)
    out, _ = helper.communicate(timeout=10)
    assert out == b""
    assert all(ended(pid) for pid in prompt_pids(env))


def test_no_prompt_and_no_display_is_not_granted_at_once(env):
    start = time.monotonic()
    r = env.run("calendar-helper", "request")
    assert (payload(r), r.returncode) == (denial("notDetermined", "denied", NOT_GRANTED, False), 1)
    assert time.monotonic() - start < 5
    assert records(env) == ""


@pytest.mark.parametrize("make", ["missing", "not-executable", "folder"])
def test_prompt_that_cannot_start_gives_an_error_naming_it(env, make):
    program = env.root / "no-such-prompt"
    if make == "not-executable":
        program.write_text("#!/bin/sh\nexit 0\n")
    elif make == "folder":
        program.mkdir()
    env.settings(f"[privacy]\nprompt = {program}\n")
    r = env.run("calendar-helper", "request")
    body = payload(r)
    assert r.returncode == 1
    assert (body["ok"], body["reason"], body["status"], body["authorized"]) == (False, "error", "notDetermined", False)
    assert str(program) in body["error"]
    assert records(env) == ""


@pytest.mark.parametrize("spoil", ["folder", "malformed"])
def test_answer_that_cannot_be_recorded_is_an_error(env, spoil):
    use_prompt(env, "exit 0")
    path = env.data / "orvane" / "privacy.ini"
    path.parent.mkdir(parents=True)
    if spoil == "folder":
        path.mkdir()
    else:
        path.write_bytes(b"[other.app\ncalendar = full\n")
    r = env.run("calendar-helper", "request")
    body = payload(r)
    assert r.returncode == 1 and body["reason"] == "error" and str(path) in body["error"]
    if spoil == "malformed":
        assert path.read_bytes() == b"[other.app\ncalendar = full\n"


def test_events_after_a_refusal_prints_the_same_denial(env):
    use_prompt(env, "exit 1")
    r = env.run("calendar-helper", "events", "--days", "3")
    assert (payload(r), r.returncode) == (denial("denied", "denied", DENIED, True), 1)


def test_concurrent_writers_lose_no_entry(env):
    writers = [subprocess.Popen([str(BIN / "orvane-privacy"), "--bundle", f"app.writer{n}", "set", service, value],
                                env=env.vars)
               for n in range(12) for service, value in (("calendar", "full"), ("location", "denied"))]
    assert [w.wait(timeout=30) for w in writers] == [0] * len(writers)
    for n in range(12):
        r = subprocess.run([str(BIN / "orvane-privacy"), "--bundle", f"app.writer{n}", "show"], env=env.vars,
                           capture_output=True, timeout=30)
        assert r.stdout == b"calendar: full\nlocation: denied\n"


def test_privacy_tool_sets_shows_and_resets(env):
    def tool(*words):
        return subprocess.run([str(BIN / "orvane-privacy"), *words], env=env.vars, capture_output=True, timeout=30)

    assert tool("show").stdout == b"calendar: not determined\nlocation: not determined\n"
    assert tool("set", "calendar", "full").returncode == 0
    assert payload(env.run("calendar-helper", "status"))["status"] == "authorized"
    assert tool("show", "calendar").stdout == b"calendar: full\n"
    assert tool("reset", "calendar").returncode == 0
    assert payload(env.run("calendar-helper", "status"))["status"] == "notDetermined"

    for words in (["set", "calendar", "yes"], ["set", "calendar"], ["frob"], [], ["show", "mail"], ["--bundle"]):
        r = tool(*words)
        assert r.returncode == 2 and r.stdout == b"" and b"usage:" in r.stderr, words

    (env.data / "orvane" / "privacy.ini").unlink()
    (env.data / "orvane" / "privacy.ini").mkdir()
    r = tool("set", "calendar", "full")
    assert r.returncode == 1 and b"not a regular file" in r.stderr


@pytest.mark.parametrize("display", ["DISPLAY", "WAYLAND_DISPLAY"])
def test_default_prompt_is_a_zenity_question_on_a_display(env, display):
    tools = env.root / "bin"
    tools.mkdir()
    zenity = tools / "zenity"
    zenity.write_text('#!/bin/sh\nprintf "%s\\n" "$@" > "$(dirname "$0")/words"\nexit 0\n')
    zenity.chmod(0o755)
    path = {"PATH": f"{tools}:{env.vars['PATH']}", display: ":0"}
    r = env.run("calendar-helper", "request", extra_env=path)
    assert (payload(r), r.returncode) == (ACCESS, 0)
    words = (tools / "words").read_text()
    assert words.startswith("--question\n") and USAGE_TEXT in words

    zenity.unlink()
    (env.data / "orvane" / "privacy.ini").unlink()
    r = env.run("calendar-helper", "request", extra_env={"PATH": str(tools), display: ":0"})
    assert r.returncode == 1 and "zenity" in payload(r)["error"]
