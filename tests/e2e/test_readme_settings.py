"""The settings examples in README.md work as written: each ```ini block reads as a GLib key file
with the values it shows, and the programs and the update framework take them."""
import json
import pathlib
import re
import textwrap

import gi
import pytest

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

from test_updater import feed  # noqa: E402
from updater_harness import FeedServer, NotificationService, SessionBus, Updater, wait_until  # noqa: E402

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def ini_blocks():
    """Each ```ini block of the README, without the indentation of the list item it sits in."""
    blocks = re.findall(r"^( *)```ini\n(.*?)^\1```$", README.read_text(), re.S | re.M)
    return [textwrap.dedent(text) for _, text in blocks]


def block_with(group):
    [block] = [text for text in ini_blocks() if f"[{group}]" in text]
    return block


def values(text):
    keys = GLib.KeyFile()
    keys.load_from_data(text, len(text.encode()), GLib.KeyFileFlags.NONE)
    return {(group, key): keys.get_value(group, key) for group in keys.get_groups()[0]
            for key in keys.get_keys(group)[0]}


def test_every_example_reads_as_a_key_file_without_comments_in_its_values():
    blocks = ini_blocks()
    assert len(blocks) >= 2
    for text in blocks:
        for (group, key), value in values(text).items():
            assert "#" not in value and value == value.strip(), f"[{group}] {key} = {value!r}"


def test_the_platform_settings_example_is_taken(env):
    text = block_with("calendar")
    prompt = env.root / "prompt"
    prompt.write_text("#!/bin/sh\nexit 0\n")
    prompt.chmod(0o755)
    calendars = env.root / "my-calendars"
    (calendars / "work").mkdir(parents=True)
    env.settings(text.replace("/path/to/calendars", str(calendars)).replace("/path/to/prompt-program", str(prompt)))

    request = env.run("calendar-helper", "request")
    assert request.returncode == 0 and json.loads(request.stdout)["ok"] is True, request
    create = env.run("calendar-helper", "create", "--title", "From the README", "--start", "1700000000000",
                     "--end", "1700003600000")
    assert create.returncode == 0, create
    [saved] = (calendars / "work").glob("*.ics")
    assert "SUMMARY:From the README" in saved.read_text()
    assert values(text)[("location", "enabled")] == "true"
    assert values(text)[("location", "geocoder")] == "https://nominatim.example/"


def test_the_update_settings_example_is_taken(env, tmp_path):
    bus = SessionBus(tmp_path)
    notifications = NotificationService(bus)
    server = FeedServer()
    try:
        server.route("/releases.xml", feed(("2.0", "https://orvane.app/download/2.0")))
        updater = Updater(env, tmp_path, bus.address)
        # The example's feed, served on this machine: the line keeps everything but its address.
        text = re.sub(r"^(feed-url *= *)https://\S+", lambda m: m[1] + server.url("/releases.xml"),
                      block_with("update"), flags=re.M)
        assert server.url("/releases.xml") in text
        updater.settings(text)
        host = updater.host()
        host.send("check")
        wait_until(lambda: notifications.notifications(), what="a notice")
        run = host.finish()
        assert "automatic checks every 86400 s" in run.output, run.output
        notice = notifications.notifications()[0]
        assert notice["app_name"] == "Orvane" and notice["summary"] == "Orvane 2.0 is available"
        assert "You have version 1.4.2." in notice["body"]
    finally:
        server.stop()
        notifications.stop()
        bus.stop()
