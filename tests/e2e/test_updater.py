"""libOrvaneUpdater loaded by a stand-in host, against a loopback feed server and a mock
notification service on a private session bus."""
import os
import subprocess
import time

import pytest

from conftest import LIB
from updater_harness import (FeedServer, NotificationService, SessionBus, Updater, decoy_framework,
                             self_signed_certificate, wait_until)

SAMPLE_PAGE = "https://orvane.app/download/2.0"


def feed(*items):
    body = "".join(f"<item><title>Orvane {v}</title><orvane:version>{v}</orvane:version>"
                   f"<link>{link}</link></item>" for v, link in items)
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<rss version="2.0" xmlns:orvane="https://orvane.app/xmlns/update">'
            f"<channel><title>Orvane releases</title>{body}</channel></rss>")


@pytest.fixture
def bus(tmp_path):
    bus = SessionBus(tmp_path)
    yield bus
    bus.stop()


@pytest.fixture
def notifications(bus):
    service = NotificationService(bus)
    yield service
    service.stop()


@pytest.fixture
def server():
    server = FeedServer()
    yield server
    server.stop()


@pytest.fixture
def updater(env, tmp_path, bus):
    return Updater(env, tmp_path, bus.address)


def notice_of_one_check(updater, notifications):
    """Runs one requested check in a host and returns the one notice it gave."""
    host = updater.host()
    host.send("check")
    wait_until(lambda: notifications.notifications(), what="a notice")
    run = host.finish()
    assert run.returncode == 0, run.output
    [notice] = notifications.notifications()
    return notice


def test_library_exports_two_functions_and_finds_the_framework_beside_itself():
    library = str(LIB / "libOrvaneUpdater.so")
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    assert sorted(line.split()[-1] for line in symbols if line) == ["OrvaneUpdaterCheckNow", "OrvaneUpdaterStart"]
    assert all(line.split()[1] == "T" for line in symbols if line)
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True, check=True).stdout
    assert "Library soname: [libOrvaneUpdater.so]" in dynamic
    assert "Library rpath: [$ORIGIN]" in dynamic and "runpath" not in dynamic
    assert "Shared library: [libOrvaneUpdateFramework.so]" in dynamic


def check_beside_a_decoy(updater, server, notifications, folder):
    """One requested check with another copy of the framework, set to a feed of its own, on
    LD_LIBRARY_PATH: the bridge uses the one beside it."""
    server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
    server.route("/decoy.xml", feed(("9.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"))
    host = updater.host(LD_LIBRARY_PATH=str(decoy_framework(folder, server.url("/decoy.xml"))))
    host.send("check")
    wait_until(lambda: notifications.notifications(), what="a notice")
    run = host.finish()
    assert run.returncode == 0, run.output
    assert (server.count("/feed.xml"), server.count("/decoy.xml")) == (1, 0)
    assert [n["summary"] for n in notifications.notifications()] == ["Orvane 2.0 is available"]


def test_the_bridge_loads_its_own_framework_whatever_the_library_path_names(updater, server, notifications,
                                                                            tmp_path):
    check_beside_a_decoy(updater, server, notifications, tmp_path)


@pytest.mark.parametrize("commands, checks", [
    (["check"], 1),                    # a check before any start creates the controller first
    (["start", "start"], 0),
    (["check", "check"], 2),
    (["start", "check", "start", "check"], 2),
])
def test_one_controller_per_process_and_one_check_per_request(updater, server, notifications, commands, checks):
    server.route("/feed.xml", feed(("1.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"))
    host = updater.host()
    host.send(*commands)
    wait_until(lambda: len(notifications.notifications()) >= checks, what="the notices")
    run = host.finish()
    assert run.returncode == 0, run.output
    assert (run.controllers, run.user_checks, run.automatic_checks) == (1, checks, 0), run.output
    assert server.count("/feed.xml") == checks
    assert [n["summary"] for n in notifications.notifications()] == ["Orvane is up to date"] * checks


HUGE = b"<rss><channel>" + b"<item><version>1</version></item>" * 40000 + b"</channel></rss>"
# 859 KiB: one declared default of 400 KB for the version of 40,000 enclosures.
ATTLIST = (b'<?xml version="1.0"?><!DOCTYPE rss [<!ATTLIST enclosure version CDATA "' + b"9" * 400000 +
           b'">]><rss version="2.0"><channel><item>' + b"<enclosure/>" * 40000 + b"</item></channel></rss>")


@pytest.mark.parametrize("route, summary, body", [
    ({"body": feed(("1.9", "https://orvane.app/1.9"), ("2.0", SAMPLE_PAGE))},
     "Orvane 2.0 is available", "Choose Download"),
    ({"body": feed(("2.0", "http://orvane.app/2.0"))}, "Orvane 2.0 is available", "You have version 1.0."),
    ({"body": feed(("", SAMPLE_PAGE), ("latest", SAMPLE_PAGE), ("1.9", SAMPLE_PAGE), ("1.10", SAMPLE_PAGE),
                   ("v1.10b3", SAMPLE_PAGE), ("∞", SAMPLE_PAGE), ("9" * 80, SAMPLE_PAGE))},
     "Orvane 1.10 is available", "Choose Download"),
    ({"body": feed(("1.0.0", SAMPLE_PAGE), ("0.9", SAMPLE_PAGE), ("1.0rc2", SAMPLE_PAGE))},
     "Orvane is up to date", "newest version"),
    ({"status": 500, "body": "oops"}, "Orvane could not check for updates", "answered 500"),
    ({"body": '{"version": "2.0"}'}, "Orvane could not check for updates", "not valid XML"),
    ({"body": ""}, "Orvane could not check for updates", "not valid XML"),
    ({"body": "<html><body>Maintenance</body></html>"}, "Orvane could not check for updates", "not an RSS feed"),
    ({"body": feed(("soon", SAMPLE_PAGE))}, "Orvane could not check for updates", "no release"),
    ({"body": HUGE, "length": False}, "Orvane could not check for updates", "larger than"),
    ({"body": b"<rss>", "headers": {"Content-Length": "50000000"}}, "Orvane could not check for updates",
     "larger than"),
    ({"body": ATTLIST}, "Orvane could not check for updates", "declares attribute lists"),
    ({"status": 302, "headers": {"Location": "http://orvane.app/feed.xml"}},
     "Orvane could not check for updates", "redirected to an address"),
    ({"status": 301, "headers": {"Location": "/moved.xml"}}, "Orvane 2.0 is available", "Choose Download"),
    ({"status": 302, "headers": {"Location": "/feed.xml"}}, "Orvane could not check for updates",
     "too many times"),
    ({"body": feed(("2.0\u202e\u2066", "https://user:pw@orvane.app/2.0"))}, "Orvane 2.0 is available",
     "You have version 1.0."),
    ({"body": feed(("2.0", "https://orvane.app/2.0\u2028x"))}, "Orvane 2.0 is available", "You have version 1.0."),
], ids=["newer", "newer-plain-link", "odd-versions", "up-to-date", "server-error", "not-xml", "empty",
        "html", "no-usable-version", "huge-stream", "huge-declared", "attribute-defaults", "redirect-off-machine",
        "redirect-on-machine", "redirect-loop", "format-controls-and-userinfo", "line-separator-in-link"])
def test_a_requested_check_tells_the_user_what_it_found(updater, server, notifications, route, summary, body):
    server.route("/feed.xml", **route)
    server.route("/moved.xml", feed(("2.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"))
    notice = notice_of_one_check(updater, notifications)
    assert notice["app_name"] == "Orvane"
    assert notice["summary"] == summary
    assert body in notice["body"]
    offers_page = "Choose Download" in body
    assert notice["actions"] == (["default", "Download", "download", "Download"] if offers_page else [])


def test_an_unreachable_server_is_a_failure_the_user_is_told_about(updater, server, notifications):
    url = server.url("/feed.xml")
    server.stop()
    updater.feed_settings(url)
    notice = notice_of_one_check(updater, notifications)
    assert notice["summary"] == "Orvane could not check for updates"
    assert "cannot be reached" in notice["body"]


def test_a_feed_server_with_an_untrusted_certificate_is_refused(updater, notifications, tmp_path):
    server = FeedServer(self_signed_certificate(tmp_path))
    try:
        server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
        updater.feed_settings(server.url("/feed.xml"))
        notice = notice_of_one_check(updater, notifications)
    finally:
        server.stop()
    assert notice["summary"] == "Orvane could not check for updates"
    assert "TLS certificate" in notice["body"], notice["body"]


@pytest.mark.parametrize("route, notices", [
    ({"body": feed(("2.0", SAMPLE_PAGE))}, ["Orvane 2.0 is available"]),
    ({"body": feed(("1.0", SAMPLE_PAGE))}, []),   # automatic checks stay quiet unless there is news
    ({"status": 503}, []),
])
def test_a_started_updater_checks_on_its_own(updater, server, notifications, route, notices):
    server.route("/feed.xml", **route)
    updater.feed_settings(server.url("/feed.xml"), interval=3600)
    host = updater.host()
    host.send("start")
    wait_until(lambda: server.count("/feed.xml") == 1, what="the automatic check")
    if notices:
        wait_until(lambda: notifications.notifications(), what="a notice")
    run = host.finish(settle=1.0)
    assert (run.controllers, run.automatic_checks, run.user_checks) == (1, 1, 0), run.output
    assert [n["summary"] for n in notifications.notifications()] == notices


def test_the_download_action_opens_the_https_page_in_the_browser(updater, server, notifications):
    server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"))
    host = updater.host()
    host.send("check")
    wait_until(lambda: notifications.notifications(), what="a notice")
    notifications.invoke_action(1, "something-else")
    notifications.invoke_action(2, "download")  # not ours
    notifications.invoke_action(1, "download")
    wait_until(lambda: updater.opened_pages(), what="the browser")
    run = host.finish()
    assert run.returncode == 0, run.output
    assert updater.opened_pages() == [SAMPLE_PAGE]


@pytest.mark.parametrize("settings", [
    None,
    "",
    b"\x7fELF\x02\x01\x01\x00\xff\xfe junk \x00\x00",
    "[update]\nfeed-url = http://orvane.app/releases.xml\ncurrent-version = 1.0\n",
    "[update]\nfeed-url = https://orvane.app/releases.xml\n",
    "[update]\nfeed-url = https://orvane.app/releases.xml\ncurrent-version = 1.0\ncheck-interval = soon\n",
], ids=["missing", "empty", "junk", "plain-http-off-machine", "no-version", "bad-interval"])
def test_without_usable_settings_nothing_happens(updater, notifications, settings):
    updater.settings(settings)
    host = updater.host()
    host.send("start", "check", "start", "check")
    run = host.finish(settle=1.0)
    assert run.returncode == 0, run.output
    assert run.count("called OrvaneUpdaterCheckNow") == 2
    assert (run.controllers, run.user_checks) == (0, 0)
    assert run.count("No updater") == 4, run.output   # each call tried again
    assert notifications.notifications() == []


def test_a_settings_fifo_does_not_hold_up_the_host(updater, notifications):
    os.mkfifo(updater.lib / "software-update.ini")
    host = updater.host()
    host.send("start", "check")
    run = host.finish(settle=1.0)
    assert run.returncode == 0, run.output
    assert run.count("No updater") == 2 and run.count("not a regular file") == 2, run.output
    assert notifications.notifications() == []


def test_a_later_call_creates_the_controller_once_the_settings_are_usable(updater, server, notifications):
    server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
    updater.settings("")
    host = updater.host()
    host.send("start")
    host.wait_for("called OrvaneUpdaterStart")
    updater.feed_settings(server.url("/feed.xml"))
    host.send("check")
    wait_until(lambda: len(notifications.notifications()) == 1, what="the first notice")
    host.send("check")
    wait_until(lambda: len(notifications.notifications()) == 2, what="the second notice")
    run = host.finish()
    assert (run.controllers, run.user_checks) == (1, 2), run.output
    # The updater keeps one notification: the second replaces the first.
    assert [n["replaces_id"] for n in notifications.notifications()] == [0, 1]


def test_the_host_loop_keeps_running_while_the_feed_server_is_slow(updater, server, notifications):
    server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)), delay=3)
    updater.feed_settings(server.url("/feed.xml"))
    host = updater.host()
    host.send("check")
    wait_until(lambda: notifications.notifications(), what="a notice")
    run = host.finish()
    print(f"longest stall of the host's main loop during a 3 s answer: {run.stall_ms} ms")
    assert run.returncode == 0, run.output
    assert run.stall_ms < 1000, run.output


def test_a_requested_check_does_not_wait_behind_a_hostile_feed(updater, server, notifications):
    server.route("/feed.xml", ATTLIST, then=feed(("2.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"), interval=3600)
    host = updater.host()
    host.send("start")
    # The automatic check has the whole feed: its parse is under way, or done.
    wait_until(lambda: server.count_answered("/feed.xml") == 1, what="the automatic check")
    started = time.monotonic()
    host.send("check")
    wait_until(lambda: notifications.notifications() and "declares attribute lists" in host.output,
               what="both checks' outcomes")
    elapsed = time.monotonic() - started
    run = host.finish()
    print(f"both checks' outcomes {elapsed:.2f} s after the attribute-list feed was sent")
    assert run.returncode == 0, run.output
    assert run.count("declares attribute lists") == 1, run.output
    assert [n["summary"] for n in notifications.notifications()] == ["Orvane 2.0 is available"]
    assert elapsed < 5


@pytest.mark.parametrize("bus_address", ["", "unix:path=/nonexistent/bus"], ids=["no-service", "no-bus"])
def test_without_a_notification_service_the_host_keeps_running(updater, server, bus, bus_address):
    server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
    updater.feed_settings(server.url("/feed.xml"))
    host = updater.host(DBUS_SESSION_BUS_ADDRESS=bus_address or bus.address)
    host.send("check", "check")
    wait_until(lambda: server.count("/feed.xml") == 2, what="the checks")
    run = host.finish(settle=1.0)
    assert run.returncode == 0, run.output
    assert run.count("2.0 is available") == 2
    assert run.count("not shown") + run.count("cannot be shown") >= 1, run.output
