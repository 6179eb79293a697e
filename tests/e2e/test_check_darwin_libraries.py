"""scripts/check-darwin-libraries reads CMake files as a macOS configuration runs them and fails on
libraries from outside Apple's SDK; each case is a small tree of CMake files."""
import pathlib
import subprocess
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check-darwin-libraries"

CASES = [
    ("ICU in the Apple branch", {"CMakeLists.txt": "if(APPLE)\n  find_package(ICU REQUIRED)\nendif()\n"},
     ["CMakeLists.txt:2"]),
    ("GLib in the else of if(APPLE)",
     {"CMakeLists.txt": "if(APPLE)\n  set(x 1)\nelse()\n  pkg_check_modules(GLIB glib-2.0)\nendif()\n"}, []),
    ("a prefix in the else of if(NOT APPLE)",
     {"CMakeLists.txt": "if(NOT APPLE)\n  find_package(ICU)\nelse()\n  link_directories(/opt/homebrew/lib)\nendif()\n"},
     ["CMakeLists.txt:4"]),
    ("a condition that may hold on a Mac is read",
     {"CMakeLists.txt": "if(ORVANE_TESTS)\n  target_link_libraries(t SQLite::SQLite3)\nendif()\n"},
     ["CMakeLists.txt:2"]),
    ("AND NOT APPLE is Linux only",
     {"CMakeLists.txt": "if(ORVANE_TESTS AND NOT APPLE)\n  target_link_libraries(t PkgConfig::SOUP)\nendif()\n"}, []),
    ("expat from a package search", {"CMakeLists.txt": "find_package(EXPAT REQUIRED)\n"}, ["CMakeLists.txt:1"]),
    ("the darwin platform folder is followed, the linux one is not",
     {"CMakeLists.txt": "add_subdirectory(platform/${ORVANE_PLATFORM})\n",
      "platform/darwin/CMakeLists.txt": "\n\ntarget_link_libraries(d /usr/local/lib/libical.dylib)\n",
      "platform/linux/CMakeLists.txt": "target_link_libraries(l PkgConfig::GLIB)\n"},
     ["platform/darwin/CMakeLists.txt:3"]),
    ("a return() in if(APPLE) ends the Mac's reading",
     {"CMakeLists.txt": "if(APPLE)\n  return()\nendif()\nfind_package(ICU)\n"}, []),
    ("comments do not count", {"CMakeLists.txt": "# not ICU, GLib or /opt/homebrew\nset(x 1) # sqlite\n"}, []),
]


@pytest.mark.parametrize("name,files,findings", CASES, ids=[c[0] for c in CASES])
def test_reads_the_macos_branch(tmp_path, name, files, findings):
    for path, text in files.items():
        (tmp_path / path).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / path).write_text(textwrap.dedent(text))
    run = subprocess.run([SCRIPT, "--root", tmp_path], capture_output=True, text=True, check=False)
    reported = sorted({line.split(": ")[1] for line in run.stderr.splitlines()})
    assert reported == findings, run.stderr
    assert run.returncode == (1 if findings else 0)


def test_this_tree_links_only_the_sdk_on_macos():
    run = subprocess.run([SCRIPT], capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
