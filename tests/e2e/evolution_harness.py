"""A real evolution-data-server on a private session bus, in a test's own HOME and XDG folders.

The bus activates the installed services (the source registry, the calendar factory and dconf) from
their service files, as a desktop session does. What a first connection waits for is the calendar
backend reporting itself connected, which never happens on a machine without network: the helper
does not wait for it, nor does this harness. Calendars are made through the registry; their events
go into the local backend's own file before the backend first opens it, as EDS keeps them.

The work with the EDS libraries runs in a child process (`python3 evolution_harness.py ...`), since
GLib keeps one session bus per process and each test has a bus of its own.
"""
import json
import os
import pathlib
import signal
import subprocess
import sys
import time

from conftest import BUS_CONFIG

SERVICE_DIR = "/usr/share/dbus-1/services"
LSAN_SUPPRESSIONS = pathlib.Path(__file__).resolve().parents[1] / "support" / "lsan-evolution.supp"
REGISTRY = "org.gnome.evolution.dataserver.Sources5"
FACTORY = "org.gnome.evolution.dataserver.Calendar8"



class EvolutionBus:
    """A session bus for one test; `services` are the folders it activates services from."""

    def __init__(self, env, services=(SERVICE_DIR,)):
        self.env = env
        runtime = env.root / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env.vars["XDG_RUNTIME_DIR"] = str(runtime)
        config = env.root / "eds-bus.conf"
        config.write_text(BUS_CONFIG.replace("</auth>", "</auth>" + "".join(
            f"\n  <servicedir>{d}</servicedir>" for d in services)))
        # The activated services take the bus's environment: the test's home, no sanitizer.
        daemon_env = {k: v for k, v in env.vars.items() if not k.endswith("SAN_OPTIONS")}
        self.process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=daemon_env,
            start_new_session=True)
        self.address = self.process.stdout.readline().strip()
        env.vars["DBUS_SESSION_BUS_ADDRESS"] = self.address
        # What libedataserver leaks on its own thread is not the programs' (see the file); the
        # suppression needs whole stacks, through libraries built without frame pointers.
        lsan = env.vars.get("LSAN_OPTIONS", "")
        env.vars["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + f"suppressions={LSAN_SUPPRESSIONS}:print_suppressions=0"
        if "ASAN_OPTIONS" in env.vars:
            env.vars["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

    def run(self, *request, timeout=90):
        """Runs one harness request in a child process on this bus; its JSON answer."""
        child_env = {k: v for k, v in self.env.vars.items() if not k.endswith("SAN_OPTIONS")}
        result = subprocess.run(["/usr/bin/python3", __file__, json.dumps(request)], env=child_env,
                                capture_output=True, text=True, timeout=timeout)
        assert result.returncode == 0, result.stderr
        return json.loads(result.stdout)

    def calendar(self, name, events="", backend="local", selected=True, enabled=True):
        """Makes a calendar source, its local file holding `events` (VEVENTs and VTIMEZONEs); its UID."""
        events_file = self.env.root / "eds-events.ics"
        events_file.write_text(events)
        return self.run("calendar", name, str(events_file), backend, selected, enabled)["uid"]

    def close(self):
        """Ends the bus and every service it started (they share its process group)."""
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        # Services that left the group end when their bus goes; give them a moment.
        time.sleep(0.2)


def components(folder):
    """The VTIMEZONEs and VEVENTs of a vdir folder's files, as one calendar holds them: one
    master per UID (the version the files store takes: the highest SEQUENCE, the later of equals),
    and one VTIMEZONE per TZID."""
    zones, masters, overrides = {}, {}, []
    for path in sorted(folder.glob("*.ics")):
        lines = path.read_text().replace("\r\n", "\n").split("\n")
        depth, block = 0, []
        for line in lines:
            if line.startswith("BEGIN:"):
                depth += 1
            if depth >= 2:
                block.append(line)
            if line.startswith("END:"):
                depth -= 1
                if depth == 1 and block:
                    text = "\n".join(block) + "\n"
                    fields = dict(l.split(":", 1)[0].split(";")[0:1] + [l.split(":", 1)[-1]]
                                  for l in block if ":" in l and not l.startswith(" "))
                    if block[0] == "BEGIN:VTIMEZONE":
                        zones.setdefault(fields["TZID"], text)
                    elif "RECURRENCE-ID" in fields:
                        overrides.append(text)
                    else:
                        sequence = int(fields.get("SEQUENCE", "0"))
                        if fields["UID"] not in masters or masters[fields["UID"]][0] <= sequence:
                            masters[fields["UID"]] = (sequence, text)
                    block = []
    return "".join(zones.values()) + "".join(t for _, t in masters.values()) + "".join(overrides)


def vcalendar(body: str) -> str:
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvane//Test//EN\r\n" + body.replace("\r\n", "\n")
            .replace("\n", "\r\n") + "END:VCALENDAR\r\n")


# --- the child process: the EDS libraries on the bus in DBUS_SESSION_BUS_ADDRESS -------------

def _child(request):
    import gi
    gi.require_version("EDataServer", "1.2")
    gi.require_version("ECal", "2.0")
    from gi.repository import ECal, EDataServer, Gio, GLib

    def ask_bus(method, name, flags=Gio.DBusCallFlags.NONE):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              method, GLib.Variant("(s)", (name,)), None, flags, 5000, None)
        return reply.unpack()[0]

    command, *args = request
    if command == "owner-pid":
        return {"pid": ask_bus("GetConnectionUnixProcessID", args[0])}
    if command == "has-owner":
        return {"owned": ask_bus("NameHasOwner", args[0], Gio.DBusCallFlags.NO_AUTO_START)}
    if command == "started-pid":
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
                      GLib.Variant("(su)", (args[0], 0)), None, Gio.DBusCallFlags.NONE, 10000, None)
        return {"pid": ask_bus("GetConnectionUnixProcessID", args[0])}

    registry = EDataServer.SourceRegistry.new_sync(None)
    if command == "calendar":
        name, events_file, backend, selected, enabled = args
        events = pathlib.Path(events_file).read_text()
        source = EDataServer.Source.new(None, None)
        source.set_display_name(name)
        source.set_parent("local-stub")
        source.set_enabled(enabled)
        extension = source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR)
        extension.set_backend_name(backend)
        extension.set_selected(selected)
        registry.commit_source_sync(source, None)
        uid = source.get_uid()
        if events:
            folder = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "evolution" / "calendar" / uid
            folder.mkdir(parents=True, exist_ok=True)
            (folder / "calendar.ics").write_text(vcalendar(events))
        if backend == "local" and enabled:
            # Opens it once, so the factory runs and the backend has read its file.
            ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 0xFFFFFFFF, None)
        return {"uid": uid}
    if command == "caldav":
        name, url = args
        source = EDataServer.Source.new(None, None)
        source.set_display_name(name)
        source.set_parent("caldav-stub")
        source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR).set_backend_name("caldav")
        uri = GLib.Uri.parse(url, GLib.UriFlags.NONE)
        source.get_extension(EDataServer.SOURCE_EXTENSION_WEBDAV_BACKEND).set_uri(uri)
        auth = source.get_extension(EDataServer.SOURCE_EXTENSION_AUTHENTICATION)
        auth.set_host(uri.get_host())
        auth.set_port(uri.get_port())
        auth.set_user("test")
        source.get_extension(EDataServer.SOURCE_EXTENSION_OFFLINE).set_stay_synchronized(True)
        registry.commit_source_sync(source, None)
        # What a desktop's calendar factory does in the background: syncs the calendar into its
        # cache, from which the helper reads it.
        client = ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 0xFFFFFFFF, None)
        client.refresh_sync(None)
        for _ in range(200):
            if client.get_object_list_sync("#t", None)[1]:
                break
            time.sleep(0.1)
        return {"uid": source.get_uid(), "count": len(client.get_object_list_sync("#t", None)[1])}
    if command == "default":
        source = registry.ref_source(args[0])
        registry.set_default_calendar(source)
        # The choice is a setting; wait until it is written for other processes.
        Gio.Settings.sync()
        return {"uid": registry.ref_default_calendar().get_uid()}
    if command == "deselect":
        source = registry.ref_source(args[0])
        source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR).set_selected(False)
        source.write_sync(None)
        return {}
    if command == "list":
        source = registry.ref_source(args[0])
        client = ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 0xFFFFFFFF, None)
        _, components = client.get_object_list_sync("#t", None)
        return {"events": [c.as_ical_string() for c in components]}
    raise SystemExit(f"unknown request {command}")


if __name__ == "__main__":
    print(json.dumps(_child(json.loads(sys.argv[1]))))
