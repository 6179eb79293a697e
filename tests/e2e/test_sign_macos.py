"""scripts/sign-macos's decisions, run here with stand-ins for codesign, plutil and segedit that
answer as on a Mac and write down each codesign call: which code it signs, and how."""
import os
import pathlib
import subprocess
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "sign-macos"
BUNDLE_ID = "app.orvane.Orvane"

# What `codesign --display --verbose=4` says of each kind of signature (on standard error).
CODESIGN = textwrap.dedent("""\
    #!/bin/bash
    target="${@: -1}"
    state="$SIGN_STATE/$(basename "$target")"
    case " $* " in
      *" --display "*)
        case $(cat "$state" 2>/dev/null || echo none) in
          none) echo "$target: code object is not signed at all" >&2; exit 1 ;;
          linker) printf '%s\\n' "Executable=$target" "Identifier=Orvane" \\
            "CodeDirectory v=20400 size=1 flags=0x20002(adhoc,linker-signed) hashes=1+0 location=embedded" \\
            "Signature=adhoc" "Sealed Resources=none" >&2 ;;
          sealed) printf '%s\\n' "Executable=$target" "Identifier=app.orvane.Orvane" \\
            "CodeDirectory v=20500 size=1 flags=0x10000(runtime) hashes=1+7 location=embedded" \\
            "Sealed Resources version=2 rules=13 files=4" >&2 ;;
        esac ;;
      *" --sign "*) echo "$*" >> "$SIGN_LOG"; echo sealed > "$state" ;;
    esac
    exit 0
    """)
# A property list here is a line CFBundleIdentifier=VALUE; plutil fails as on a Mac without the key.
PLUTIL = textwrap.dedent("""\
    #!/bin/bash
    line=$(grep '^CFBundleIdentifier=' "${@: -1}") || { echo "No value at that key path" >&2; exit 1; }
    echo "${line#CFBundleIdentifier=}"
    """)
SEGEDIT = '#!/bin/bash\ncp "$1" "$5"\n'  # segedit BINARY -extract __TEXT __info_plist OUT


def sign(tmp_path, app_signature="none", host_signs_app=False, helper_plist=f"CFBundleIdentifier={BUNDLE_ID}",
         app_plist=f"CFBundleIdentifier={BUNDLE_ID}"):
    """Signs a stand-in Orvane.app; the run and the codesign --sign calls, one list of words each."""
    tools, state = tmp_path / "tools", tmp_path / "state"
    tools.mkdir()
    state.mkdir()
    for name, text in {"codesign": CODESIGN, "plutil": PLUTIL, "segedit": SEGEDIT}.items():
        (tools / name).write_text(text)
        (tools / name).chmod(0o755)
    app = tmp_path / "Orvane.app"
    for sub, names, text in [("Helpers", ["calendar-helper", "location-helper"], helper_plist),
                             ("Frameworks", ["libOrvaneUpdater.dylib", "libOrvaneUpdateFramework.dylib"], "")]:
        (app / "Contents" / sub).mkdir(parents=True)
        for name in names:
            (app / "Contents" / sub / name).write_text(text + "\n")
    (app / "Contents" / "Info.plist").write_text(app_plist + "\n")
    (state / "Orvane.app").write_text(app_signature)
    log = tmp_path / "signed.log"
    log.touch()
    env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", SIGN_STATE=str(state), SIGN_LOG=str(log))
    run = subprocess.run(["bash", SCRIPT, "-", app] + (["--host-signs-app"] if host_signs_app else []),
                         env=env, capture_output=True, text=True, check=False)
    return run, [line.split() for line in log.read_text().splitlines()]


def calls_for(calls, name):
    return [c for c in calls if c[-1].endswith("/" + name)]


APP_CASES = [
    # name, the app's signature, --host-signs-app, exit status, the app's codesign call (None: not signed)
    ("unsigned: signed with its bundle identifier", "none", False, 0, ["--identifier", BUNDLE_ID]),
    ("the linker's signature counts as none", "linker", False, 0, ["--identifier", BUNDLE_ID]),
    ("a host's sealed signature keeps its metadata", "sealed", False, 0,
     ["--preserve-metadata=identifier,entitlements,requirements"]),
    ("host signs: the linker's signature is no seal to break", "linker", True, 0, None),
    ("host signs: the unsigned app is left to it", "none", True, 0, None),
]


@pytest.mark.parametrize("name,signature,host_signs_app,status,app_call", APP_CASES, ids=[c[0] for c in APP_CASES])
def test_the_application_is_signed_as_its_signature_asks(tmp_path, name, signature, host_signs_app, status, app_call):
    run, calls = sign(tmp_path, signature, host_signs_app)
    assert run.returncode == status, run.stderr
    for helper in ("calendar-helper", "location-helper"):
        [call] = calls_for(calls, helper)
        assert call[call.index("--identifier") + 1] == BUNDLE_ID
    app_calls = calls_for(calls, "Orvane.app")
    if app_call is None:
        assert app_calls == []
    else:
        [call] = app_calls
        assert " ".join(app_call) in " ".join(call)
        assert ("--preserve-metadata" in " ".join(call)) == (signature == "sealed")


REFUSALS = [
    # name, sign()'s arguments, what standard error says
    ("host signs: a sealed application is left untouched", dict(app_signature="sealed", host_signs_app=True),
     "is already signed"),
    ("a helper with an empty bundle identifier", dict(helper_plist="CFBundleIdentifier="),
     "carries no bundle identifier"),
    ("a helper without a bundle identifier", dict(helper_plist="CFBundleName=Orvane"), "carries no bundle identifier"),
    ("an application without a bundle identifier", dict(app_plist="CFBundleName=Orvane"), "has no CFBundleIdentifier"),
]


@pytest.mark.parametrize("name,arguments,message", REFUSALS, ids=[c[0] for c in REFUSALS])
def test_refusals_sign_no_helper_and_no_application(tmp_path, name, arguments, message):
    run, calls = sign(tmp_path, **arguments)
    assert run.returncode == 1
    assert message in run.stderr
    assert calls_for(calls, "calendar-helper") == calls_for(calls, "Orvane.app") == []
