"""What the updater's end-to-end tests run against: a private session bus, a mock notification
service, a loopback feed server, a stand-in browser, and the test host that loads the library."""
import http.server
import os
import pathlib
import shutil
import ssl
import subprocess
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from conftest import BIN, LIB, start_private_bus  # noqa: E402

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
WAIT = 30  # seconds; generous for the sanitizer build on a busy machine


def wait_until(condition, timeout=WAIT, what="condition"):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class SessionBus:
    """A dbus-daemon of our own, with no activatable services."""

    def __init__(self, folder: pathlib.Path):
        self.process, self.address = start_private_bus(folder)
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, name, path, interface, method, args=None, reply=None):
        return self.connection.call_sync(name, path, interface, method, args,
                                         GLib.VariantType(reply) if reply else None,
                                         Gio.DBusCallFlags.NONE, 5000, None)

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def stop(self):
        self.connection.close_sync(None)
        self.process.terminate()
        self.process.wait(10)


class NotificationService:
    """python-dbusmock's notification daemon on the bus; it records every Notify call."""

    def __init__(self, bus: SessionBus):
        self.bus = bus
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
            env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: bus.has_owner(NOTIFICATIONS), what="the notification service")

    def notifications(self):
        """The Notify calls so far, each as a dict of its arguments."""
        calls = self.bus.call(NOTIFICATIONS, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock",
                              "GetMethodCalls", GLib.Variant("(s)", ("Notify",)), "(a(tav))")[0]
        keys = ("app_name", "replaces_id", "icon", "summary", "body", "actions", "hints", "timeout")
        return [dict(zip(keys, args)) for _, args in calls]

    def invoke_action(self, notification_id, action):
        """Acts as the user choosing an action of a notification."""
        self.bus.call(NOTIFICATIONS, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "EmitSignal",
                      GLib.Variant("(sssav)", (NOTIFICATIONS, "ActionInvoked", "us",
                                               [GLib.Variant("u", notification_id),
                                                GLib.Variant("s", action)])))

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class FeedServer:
    """An HTTP server on 127.0.0.1 that answers each path as told and counts the requests; with
    a certificate and its key, an HTTPS server."""

    def __init__(self, certificate=None):
        self.routes = {}
        self.hits = {}
        self.answered = {}  # the answers sent in full
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server.lock:
                    server.hits[self.path] = server.hits.get(self.path, 0) + 1
                    route = server.routes.get(self.path, {"status": 404, "body": b"not here"})
                    if "then" in route:
                        server.routes[self.path] = {"body": route["then"]}
                time.sleep(route.get("delay", 0))
                self.send_response(route.get("status", 200))
                headers = route.get("headers", {})
                for name, value in headers.items():
                    self.send_header(name, value)
                if "Content-Length" not in headers and route.get("length", True):
                    self.send_header("Content-Length", str(len(route.get("body", b""))))
                self.end_headers()
                try:
                    self.wfile.write(route.get("body", b""))
                    self.wfile.flush()
                    with server.lock:
                        server.answered[self.path] = server.answered.get(self.path, 0) + 1
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client stopped reading, as it should with a huge feed

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.scheme = "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
            self.scheme = "https"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"{self.scheme}://127.0.0.1:{self.server.server_address[1]}{path}"

    def route(self, path, body=b"", then=None, **options):
        """`then`: the body of every later answer, after this first one."""
        encoded = lambda text: text.encode() if isinstance(text, str) else text  # noqa: E731
        with self.lock:
            self.routes[path] = {"body": encoded(body), **options}
            if then is not None:
                self.routes[path]["then"] = encoded(then)

    def count(self, path):
        with self.lock:
            return self.hits.get(path, 0)

    def count_answered(self, path):
        with self.lock:
            return self.answered.get(path, 0)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def decoy_framework(folder: pathlib.Path, feed_url: str) -> pathlib.Path:
    """Another application's copy of the update framework, with settings of its own, in a folder
    that LD_LIBRARY_PATH may name: the folder."""
    decoy = folder / "decoy"
    decoy.mkdir()
    shutil.copy2(LIB / "libOrvaneUpdateFramework.so", decoy)
    (decoy / "software-update.ini").write_text(
        f"[update]\nfeed-url = {feed_url}\ncurrent-version = 1.0\ncheck-interval = 0\n")
    return decoy


def self_signed_certificate(folder: pathlib.Path):
    """A certificate for 127.0.0.1 that no authority vouches for, and its key."""
    certificate, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(certificate)], check=True, capture_output=True)
    return certificate, key


class HostRun:
    """A running test host: send it commands, wait, then finish it and read what it printed."""

    def __init__(self, library: pathlib.Path, env: dict):
        self.process = subprocess.Popen([str(BIN / "updater_test_host"), str(library)], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.reader = threading.Thread(target=lambda: self.lines.extend(self.process.stdout), daemon=True)
        self.reader.start()

    @property
    def output(self):
        return "".join(self.lines)

    def send(self, *commands):
        for command in commands:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()

    def wait_for(self, text):
        wait_until(lambda: text in self.output, what=repr(text))

    def finish(self, settle=0.5):
        """Lets the loop run `settle` more seconds to catch what should not happen, then ends it."""
        time.sleep(settle)
        self.process.stdin.close()
        self.returncode = self.process.wait(WAIT)
        self.reader.join(WAIT)
        return self

    def count(self, text):
        return self.output.count(text)

    @property
    def controllers(self):
        return self.count("Updater started")

    @property
    def user_checks(self):
        return self.count("User-initiated update check")

    @property
    def automatic_checks(self):
        return self.count("Automatic update check")

    @property
    def stall_ms(self):
        for line in self.output.splitlines():
            if line.startswith("longest stall: "):
                return int(line.split()[2])
        raise AssertionError(f"the host printed no stall:\n{self.output}")


class Updater:
    """The library and its framework in a folder of their own, with the settings file beside
    them, and what the host needs to find the bus and the stand-in browser."""

    def __init__(self, env, folder: pathlib.Path, bus_address: str, installed: pathlib.Path = None):
        """`installed`: a library folder laid out by `cmake --install`, used where it is."""
        if installed is not None:
            self.lib = installed
        else:
            self.lib = folder / "lib"
            self.lib.mkdir()
            for name in ("libOrvaneUpdater.so", "libOrvaneUpdateFramework.so"):
                shutil.copy2(LIB / name, self.lib / name)
        self.opened = folder / "opened.txt"
        self.vars = dict(env.vars)
        self.vars.update({
            "DBUS_SESSION_BUS_ADDRESS": bus_address,
            "G_MESSAGES_DEBUG": "OrvaneUpdate",
            "GSETTINGS_BACKEND": "memory",
            "XDG_DATA_DIRS": str(folder / "no-system-data"),
        })
        # In the sanitizer build, GCC 12's leak checker crashes at exit when it walks the dynamic
        # TLS of a thread that used GnuTLS (loaded by GIO as a module): keep it from tracking
        # dynamic TLS blocks. Other builds ignore the variable.
        self.vars["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "intercept_tls_get_addr=0"]))
        self._install_browser(env)

    def _install_browser(self, env):
        """A stand-in browser, the desktop's handler for https, that writes down what it opens."""
        script = self.lib.parent / "browser"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        script.chmod(0o755)
        applications = env.data / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "test-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Test browser\n"
            f"Exec={script} %u\nMimeType=x-scheme-handler/https;\n")
        (env.config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n")

    def settings(self, text):
        path = self.lib / "software-update.ini"
        if text is None:
            path.unlink(missing_ok=True)
        elif isinstance(text, bytes):
            path.write_bytes(text)
        else:
            path.write_text(text)

    def feed_settings(self, url, version="1.0", interval=0):
        self.settings(f"[update]\nfeed-url = {url}\ncurrent-version = {version}\n"
                      f"check-interval = {interval}\n")

    def host(self, **overrides) -> HostRun:
        return HostRun(self.lib / "libOrvaneUpdater.so", {**self.vars, **overrides})

    def opened_pages(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []
