"""The build keeps the layers apart: a header of a target one does not link cannot be included,
and a source on no target's list fails the configuration instead of silently not being built."""
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """A copy of the sources, configured once with Ninja."""
    base = tmp_path_factory.mktemp("build-rules")
    source = base / "tree"
    shutil.copytree(ROOT, source, symlinks=True,
                    ignore=shutil.ignore_patterns("build*", ".git", "__pycache__"))
    return source


def configure(source, build):
    return subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja"],
                          capture_output=True, text=True)


def compile_object(build, obj):
    return subprocess.run(["ninja", "-C", str(build), obj], capture_output=True, text=True)


AGENDA = "calendar-helper/CMakeFiles/calendar_helper_logic.dir/agenda.cpp.o"


def test_a_header_of_a_target_not_linked_does_not_compile(tree, tmp_path):
    build = tmp_path / "build"
    assert configure(tree, build).returncode == 0
    # The program's logic links common/ and the interfaces: it compiles as it is ...
    result = compile_object(build, AGENDA)
    assert result.returncode == 0, result.stdout[-3000:]
    # ... and not once it reaches into a back end's support code, which it does not link.
    agenda = tree / "calendar-helper" / "agenda.cpp"
    kept = agenda.read_text()
    try:
        agenda.write_text('#include "platform/linux/support/glib_handles.h"\n' + kept)
        result = compile_object(build, AGENDA)
        assert result.returncode != 0
        assert "platform/linux/support/glib_handles.h: No such file or directory" in result.stdout
    finally:
        agenda.write_text(kept)


def test_a_private_header_is_out_of_reach_of_other_targets(tree, tmp_path):
    build = tmp_path / "build"
    assert configure(tree, build).returncode == 0
    # The index's database is private to the index, even for the store that links the index.
    store = tree / "platform/linux/calendar/files/calendar_store_ical.cpp"
    kept = store.read_text()
    try:
        store.write_text('#include "platform/linux/calendar/index/index_database.h"\n' + kept)
        result = compile_object(build, "platform/linux/calendar/files/CMakeFiles/orvane_linux_calendar_files.dir/"
                                       "calendar_store_ical.cpp.o")
        assert result.returncode != 0
        assert "index/index_database.h: No such file or directory" in result.stdout
    finally:
        store.write_text(kept)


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
    return subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja", "--toolchain",
                           str(source / "cmake/darwin-standin/toolchain.cmake")], capture_output=True, text=True)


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
