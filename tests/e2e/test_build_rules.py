"""The build keeps the layers apart: scripts/check-includes derives from the targets' lists what each
file may include and fails on a planted include that crosses them, and a source on no target's list
fails the configuration instead of silently not being built, whatever the build folder is called."""
import os
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD_FOLDERS = ("build*", "out", "_build", "cmake-build-*")


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """A copy of the sources."""
    source = tmp_path_factory.mktemp("build-rules") / "tree"
    shutil.copytree(ROOT, source, symlinks=True,
                    ignore=shutil.ignore_patterns(*BUILD_FOLDERS, ".git", "__pycache__", "fuzz-corpus"))
    return source


@pytest.fixture(scope="module")
def configured(tree, tmp_path_factory):
    """The copy, configured once."""
    build = tmp_path_factory.mktemp("build-rules-build")
    result = configure(tree, build)
    assert result.returncode == 0, result.stderr[-3000:]
    return build


def configure(source, build, *extra):
    return subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja", *extra],
                          capture_output=True, text=True)


def check_includes(source, build):
    return subprocess.run(["/usr/bin/python3", str(source / "scripts/check-includes"), str(build)],
                          capture_output=True, text=True)


def test_the_tree_passes_the_include_check():
    build = pathlib.Path(os.environ["ORVANE_BUILD_DIR"])
    result = check_includes(ROOT, build)
    assert result.returncode == 0, result.stdout


STORE = "platform/linux/calendar/files/calendar_store_ical.cpp"
GEOCODER = "platform/linux/location/geocoder_nominatim.cpp"


@pytest.mark.parametrize("file,planted,fault", [
    # A library that the program's logic does not link, nor anything it links publicly.
    ("calendar-helper/agenda.cpp", "#include <sqlite3.h>\n", "calendar-helper/agenda.cpp:1: <sqlite3.h> comes with nothing"),
    ("calendar-helper/agenda.cpp", "#include <libical/ical.h>\n", "calendar-helper/agenda.cpp:1: <libical/ical.h> comes"),
    # A system header outside the folders that may use it.
    ("common/text.cpp", "#include <unistd.h>\n", "common/text.cpp:1: <unistd.h> comes with nothing"),
    # Another target's private header, though the store links the index.
    (STORE, '#include "platform/linux/calendar/index/index_database.h"\n',
     f'{STORE}:1: "platform/linux/calendar/index/index_database.h" is a private header of orvane_linux_calendar_index'),
    # A public header of a target not linked: back-end support in the logic, test support in a back end.
    ("calendar-helper/agenda.cpp", '#include "platform/linux/support/glib_handles.h"\n',
     'agenda.cpp:1: "platform/linux/support/glib_handles.h" is a public header of orvane_linux_support, '
     "which calendar_helper_logic does not link"),
    (GEOCODER, '#include "tests/support/test_home.h"\n', f'{GEOCODER}:1: "tests/support/test_home.h" is a public header'),
    # A header by its bare name, or by a path on no list.
    ("common/text.cpp", '#include "text.h"\n', 'common/text.cpp:1: "text.h" is on no target\'s list'),
    ("common/text.cpp", '#include "../platform/run_loop.h"\n', 'common/text.cpp:1: "../platform/run_loop.h" is on no'),
    # A release outside the owning handles.
    (GEOCODER, "static void leak(char* p) { g_free(p); }\n", f"{GEOCODER}:1: calls g_free"),
])
def test_a_planted_include_is_reported_with_its_file(tree, configured, file, planted, fault):
    path = tree / file
    kept = path.read_text()
    try:
        path.write_text(planted + kept)
        result = check_includes(tree, configured)
        assert result.returncode == 1
        assert fault in result.stdout, result.stdout
        assert result.stdout.count(f"{file}:") == 1, result.stdout
    finally:
        path.write_text(kept)


def test_the_build_folder_holds_no_links(configured):
    assert [p for p in configured.rglob("*") if p.is_symlink()] == []


@pytest.mark.parametrize("name", ["out", "_build", "cmake-build-debug"])
def test_a_build_folder_of_any_name_inside_the_tree_configures(tree, name):
    # A stale build folder beside it, with the sources of CMake's compiler checks.
    stale = tree / "stale" / "CMakeFiles" / "CompilerIdCXX"
    stale.mkdir(parents=True, exist_ok=True)
    (stale / "CMakeCXXCompilerId.cpp").write_text("int main() {}\n")
    try:
        first = configure(tree, tree / name)
        assert first.returncode == 0, first.stderr[-3000:]
        again = configure(tree, tree / name)
        assert again.returncode == 0, again.stderr[-3000:]
    finally:
        shutil.rmtree(tree / name)
        shutil.rmtree(tree / "stale")


@pytest.mark.parametrize("planted", ["common/planted_test.cpp", "platform/linux/location/planted.h",
                                     "tests/e2e/test_planted.py"])
def test_a_file_on_no_list_fails_the_configuration(tree, tmp_path, planted):
    path = tree / planted
    path.write_text("// planted\n")
    try:
        result = configure(tree, tmp_path / "build")
        assert result.returncode != 0
        assert "Files on no target's list" in result.stderr
        assert planted in result.stderr
    finally:
        path.unlink()


def configure_for_macos(source, build):
    """The Apple branch, as scripts/check-darwin configures it: the stand-in SDK and toolchain."""
    return configure(source, build, "--toolchain", str(source / "cmake/darwin-standin/toolchain.cmake"))


# A Linux-only file in a folder both platforms build: named on the Linux branch's list alone, a
# macOS configuration finds it on no list; named through orvane_platform_files, both pass.
LINUX_ONLY_LISTINGS = [
    ("if(NOT APPLE)\n  orvane_program(planted_tool planted_linux_only.cpp)\nendif()\n", False),
    ("orvane_platform_files(planted linux planted_linux_only.cpp)\n"
     "if(NOT APPLE)\n  orvane_program(planted_tool ${planted})\nendif()\n", True),
]


@pytest.mark.parametrize("listing,macos_passes", LINUX_ONLY_LISTINGS, ids=["linux branch only", "platform files"])
def test_a_linux_only_file_is_listed_for_both_platforms(tree, tmp_path, listing, macos_passes):
    folder = tree / "updater-bridge"
    lists = folder / "CMakeLists.txt"
    kept = lists.read_text()
    planted = folder / "planted_linux_only.cpp"
    planted.write_text("// planted\n")
    try:
        lists.write_text(kept + listing)
        linux = configure(tree, tmp_path / "linux")
        assert linux.returncode == 0, linux.stderr[-3000:]
        macos = configure_for_macos(tree, tmp_path / "macos")
        if macos_passes:
            assert macos.returncode == 0, macos.stderr[-3000:]
        else:
            assert macos.returncode != 0
            assert "Files on no target's list" in macos.stderr
            assert "updater-bridge/planted_linux_only.cpp" in macos.stderr
    finally:
        lists.write_text(kept)
        planted.unlink()
