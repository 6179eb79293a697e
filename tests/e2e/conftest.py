"""Shared fixtures: each test runs the built programs as the host does, in its own XDG folders."""
import os
import pathlib
import subprocess

import pytest

BUILD = pathlib.Path(os.environ.get("ORVANE_BUILD_DIR", pathlib.Path(__file__).resolve().parents[2] / "build"))
BIN = BUILD / "bin"
LIB = BUILD / "lib"
BUNDLE_ID = os.environ.get("ORVANE_BUNDLE_ID", "app.orvane.Orvane")
FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_private_bus(folder: pathlib.Path):
    """A dbus-daemon of our own, with no activatable services: (its process, its address)."""
    config = folder / "bus.conf"
    config.write_text(BUS_CONFIG)
    process = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return process, process.stdout.readline().strip()


class Env:
    """A private home for one test: XDG folders, a time zone, and helpers to run programs."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.config = root / "config"
        self.data = root / "data"
        self.cache = root / "cache"
        for d in (self.config, self.data, self.cache):
            d.mkdir()
        self.vars = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(root),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.cache),
            "TZ": "UTC",
            "LANG": "C.UTF-8",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.vars[key] = os.environ[key]

    @property
    def calendars(self) -> pathlib.Path:
        return self.data / "calendars"

    def settings(self, text: str) -> None:
        (self.config / "orvane").mkdir(exist_ok=True)
        (self.config / "orvane" / "platform.ini").write_text(text)

    def grant(self, service: str, value: str, bundle: str = BUNDLE_ID) -> None:
        (self.data / "orvane").mkdir(exist_ok=True)
        path = self.data / "orvane" / "privacy.ini"
        text = path.read_text() if path.exists() else ""
        text += f"[{bundle}]\n{service} = {value}\n"
        path.write_text(text)

    def run(self, program: str, *args, timeout: float = 200, extra_env=None, input=None, cwd=None):
        env = dict(self.vars)
        env.update(extra_env or {})
        return subprocess.run([str(BIN / program), *args], env=env, capture_output=True,
                              timeout=timeout, input=input, cwd=cwd)


@pytest.fixture
def env(tmp_path):
    return Env(tmp_path)


@pytest.fixture
def x_display():
    """An X server of our own (Xvfb) on a display number it finds free: the DISPLAY value. It never
    resets, as it would when its last client leaves, refusing connections for a moment."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "800x600x24"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()  # empty when the server ended without a display
    assert number, f"Xvfb did not start (status {server.poll()})"
    yield f":{number}"
    server.terminate()
    server.wait(timeout=30)
