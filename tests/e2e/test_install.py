"""`cmake --install` lays out what the host ships, and the installed bridge still finds the update
framework beside itself."""
import subprocess

import pytest

from conftest import BUILD
from test_updater import SAMPLE_PAGE, feed
from updater_harness import FeedServer, NotificationService, SessionBus, Updater, wait_until


@pytest.fixture
def prefix(tmp_path):
    prefix = tmp_path / "installed"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True,
                   capture_output=True, text=True)
    return prefix


def test_the_installed_tree_holds_the_programs_and_the_libraries_side_by_side(prefix):
    files = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file())
    assert files == ["bin/calendar-helper", "bin/location-helper", "bin/orvane-privacy",
                     "lib/libOrvaneUpdateFramework.so", "lib/libOrvaneUpdater.so"]
    dynamic = subprocess.run(["readelf", "-d", str(prefix / "lib/libOrvaneUpdater.so")], capture_output=True,
                             text=True, check=True).stdout
    assert "Library runpath: [$ORIGIN]" in dynamic
    status = subprocess.run([str(prefix / "bin/calendar-helper"), "status"], capture_output=True, text=True)
    assert status.stdout.startswith('{"ok":true'), status


def test_the_installed_bridge_loads_the_framework_beside_it_and_checks(prefix, env, tmp_path):
    bus = SessionBus(tmp_path)
    notifications = NotificationService(bus)
    server = FeedServer()
    try:
        server.route("/feed.xml", feed(("2.0", SAMPLE_PAGE)))
        updater = Updater(env, tmp_path, bus.address, installed=prefix / "lib")
        updater.feed_settings(server.url("/feed.xml"))
        host = updater.host()
        host.send("check")
        wait_until(lambda: notifications.notifications(), what="a notice")
        run = host.finish()
        assert run.returncode == 0, run.output
        assert [n["summary"] for n in notifications.notifications()] == ["Orvane 2.0 is available"]
    finally:
        server.stop()
        notifications.stop()
        bus.stop()
