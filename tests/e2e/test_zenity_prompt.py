"""The default permission prompt as a user meets it: with a display and no prompt program set,
`request` shows a zenity question. Here it runs for real on an X server of the test's own (Xvfb)
and is answered with the keyboard, or closed as a window manager closes a window."""
import ctypes
import ctypes.util
import json
import os
import subprocess
import time

import pytest

from conftest import BIN
from location_doubles import bus, nominatim  # noqa: F401 (fixtures)
from test_location import USAGE as LOCATION_USAGE
from test_request import ACCESS, DENIED, NOT_GRANTED, USAGE_TEXT as CALENDAR_USAGE, denial

# Start-up of the helper and of GTK on a busy machine, the sanitizer build included.
WINDOW_WAIT = 120
LOCATION_REFUSED = {"ok": False, "reason": "denied", "status": "denied"}
LYON = {"ok": True, "latitude": 48.85661400000001, "longitude": 2.3522219, "accuracy": 1200.5,
        "name": "Lyon, Auvergne-Rhône-Alpes"}


def xdotool(display, *words):
    return subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=60)


def dialog(display, helper):
    """The prompt's window once it is on screen, and the words of the program that shows it."""
    deadline = time.monotonic() + WINDOW_WAIT
    while time.monotonic() < deadline:
        assert helper.poll() is None, f"the helper ended without showing the dialog: {helper.communicate()}"
        found = xdotool(display, "search", "--onlyvisible", "--name", "^Orvane$").stdout.split()
        if found:
            pid = xdotool(display, "getwindowpid", found[0]).stdout.strip()
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                return found[0], cmdline.read().decode().split("\0")[:-1]
        time.sleep(0.1)
    pytest.fail(f"no dialog on the screen within {WINDOW_WAIT} s")


def press(display, window, *keys):
    assert xdotool(display, "windowfocus", "--sync", window).returncode == 0
    for key in keys:
        assert xdotool(display, "key", key).returncode == 0


def close(display, window):
    """Asks the window to close, as a window manager does when its close button is clicked."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("size", ctypes.c_long * 24)]

    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    assert connection
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = int(window)
    event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    assert x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XCloseDisplay(connection)  # flushes


def answer(display, window, how):
    if how == "allow":
        press(display, window, "Return")  # the dialog opens with Allow focused; Return is its default too
    elif how == "deny":
        press(display, window, "shift+Tab", "space")  # from Allow back to Don't Allow, and press it
    else:
        close(display, window)


def records(env):
    r = subprocess.run([str(BIN / "orvane-privacy"), "show"], env=env.vars, capture_output=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout.decode()


def ask(env, display, helper, how, usage):
    """Runs `helper request` on the display, answers its dialog, and returns (payload, exit status)."""
    env.vars.update(DISPLAY=display, NO_AT_BRIDGE="1")
    process = subprocess.Popen([str(BIN / helper), "request"], env=env.vars, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        window, words = dialog(display, process)
        assert words[:2] == ["zenity", "--question"] and any(usage in word for word in words), words
        answer(display, window, how)
        out, err = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    assert err == b"" and out.endswith(b"\n") and out.count(b"\n") == 1, (out, err)
    # The answer ended the prompt: nothing of it is left on the screen.
    assert xdotool(display, "search", "--onlyvisible", "--name", "^Orvane$").stdout == ""
    return json.loads(out), process.returncode


@pytest.mark.parametrize("how, expected, code, record", [
    ("allow", ACCESS, 0, "full"),
    ("deny", denial("denied", "denied", DENIED, True), 1, "denied"),
    # zenity exits 1 when its window is closed, as for its cancel button: only the button refuses.
    ("close", denial("notDetermined", "denied", NOT_GRANTED, False), 1, "not determined"),
])
def test_calendar_request_on_a_desktop(env, x_display, how, expected, code, record):
    assert ask(env, x_display, "calendar-helper", how, CALENDAR_USAGE) == (expected, code)
    assert records(env) == f"calendar: {record}\nlocation: not determined\n"


@pytest.mark.parametrize("how, expected, record", [
    ("allow", LYON, "authorized"),
    ("deny", LOCATION_REFUSED, "denied"),
    ("close", LOCATION_REFUSED, "not determined"),
])
def test_location_request_on_a_desktop(env, bus, nominatim, x_display, how, expected, record):
    env.vars["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
    env.settings(f"[location]\ngeocoder = {nominatim.base}\n")
    bus.geoclue()
    assert ask(env, x_display, "location-helper", how, LOCATION_USAGE) == (expected, 0)
    assert records(env) == f"calendar: not determined\nlocation: {record}\n"


def test_display_without_zenity_names_it(env, x_display, tmp_path):
    no_tools = tmp_path / "empty"
    no_tools.mkdir()
    r = env.run("calendar-helper", "request", extra_env={"DISPLAY": x_display, "PATH": str(no_tools)})
    body = json.loads(r.stdout)
    assert (r.returncode, r.stderr, body["reason"], body["status"]) == (1, b"", "error", "notDetermined")
    assert "zenity" in body["error"]
    assert records(env) == "calendar: not determined\nlocation: not determined\n"


def test_display_without_a_server_is_no_answer(env):
    number = next(n for n in range(1000, 2000) if not os.path.exists(f"/tmp/.X{n}-lock"))
    r = env.run("calendar-helper", "request", extra_env={"DISPLAY": f":{number}"})
    assert (json.loads(r.stdout), r.returncode) == (denial("notDetermined", "denied", NOT_GRANTED, False), 1)
    assert records(env) == "calendar: not determined\nlocation: not determined\n"
