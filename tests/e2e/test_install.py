"""`cmake --install` lays out what the host ships, and the installed bridge still finds the update
framework beside itself."""
import subprocess

import pytest

from conftest import BUILD
from test_updater import check_beside_a_decoy
from updater_harness import FeedServer, NotificationService, SessionBus, Updater


@pytest.fixture
def prefix(tmp_path):
    prefix = tmp_path / "installed"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True,
                   capture_output=True, text=True)
    return prefix


def test_the_installed_tree_holds_the_programs_and_the_libraries_side_by_side(prefix):
    files = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file())
    assert files == ["bin/calendar-helper", "bin/location-helper", "bin/orvane-privacy",
                     "lib/libOrvaneUpdateFramework.so", "lib/libOrvaneUpdater.so",
                     "lib/orvane/libOrvaneEvolutionStore.so"]
    dynamic = subprocess.run(["readelf", "-d", str(prefix / "lib/libOrvaneUpdater.so")], capture_output=True,
                             text=True, check=True).stdout
    assert "Library rpath: [$ORIGIN]" in dynamic and "runpath" not in dynamic
    status = subprocess.run([str(prefix / "bin/calendar-helper"), "status"], capture_output=True, text=True)
    assert status.stdout.startswith('{"ok":true'), status


def test_the_installed_bridge_loads_the_framework_beside_it_and_checks(prefix, env, tmp_path):
    """Beside it, whatever copy of the framework LD_LIBRARY_PATH names."""
    bus = SessionBus(tmp_path)
    notifications = NotificationService(bus)
    server = FeedServer()
    try:
        updater = Updater(env, tmp_path, bus.address, installed=prefix / "lib")
        check_beside_a_decoy(updater, server, notifications, tmp_path)
    finally:
        server.stop()
        notifications.stop()
        bus.stop()


def test_the_installed_helper_loads_its_evolution_store_from_lib_orvane(prefix, env):
    """The module is found from the program's own path: with no session bus, the store in it says so."""
    env.settings("[calendar]\nstore = evolution\n")
    env.grant("calendar", "full")
    result = subprocess.run([str(prefix / "bin/calendar-helper"), "events"], env=env.vars, capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 1, result
    assert '"error":"The calendar service (evolution-data-server) is not available' in result.stdout
