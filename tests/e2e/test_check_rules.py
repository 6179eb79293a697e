"""scripts/check-rules: the tree keeps its layering rules, and a planted break is reported."""
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-rules"


def run(root):
    return subprocess.run(["/usr/bin/python3", str(CHECK), str(root)], capture_output=True, text=True)


@pytest.fixture
def tree(tmp_path):
    """A copy of the tree's sources and rules files, without build folders."""
    copy = tmp_path / "tree"
    shutil.copytree(ROOT, copy, symlinks=True,
                    ignore=shutil.ignore_patterns("build*", ".git", "__pycache__", "fixtures", "fuzz-corpus"))
    return copy


def test_the_tree_keeps_its_rules():
    result = run(ROOT)
    assert result.returncode == 0, result.stdout


@pytest.mark.parametrize("file,planted,fault", [
    # A program's logic reaching into a back end's support code.
    ("calendar-helper/agenda.cpp", '#include "platform/linux/support/glib_handles.h"\n',
     'calendar-helper/agenda.cpp:1: "platform/linux/support/glib_handles.h" is outside'),
    # Test support in production code.
    ("platform/linux/location/geocoder_nominatim.cpp", '#include "tests/support/test_home.h"\n',
     'geocoder_nominatim.cpp:1: "tests/support/test_home.h" is outside'),
    # The portable update core reaching a platform back end.
    ("update_framework/version_order.cpp", '#include "platform/linux/support/glib_handles.h"\n',
     'version_order.cpp:1: "platform/linux/support/glib_handles.h" is outside'),
    # A header named by its bare name.
    ("common/text.cpp", '#include "text.h"\n', 'common/text.cpp:1: include "text.h" by its path'),
    ("common/text.cpp", '#include "../platform/run_loop.h"\n', 'include "../platform/run_loop.h" by its path'),
])
def test_a_planted_include_across_layers_is_reported(tree, file, planted, fault):
    path = tree / file
    path.write_text(planted + path.read_text())
    result = run(tree)
    assert result.returncode == 1
    assert fault in result.stdout, result.stdout


def test_a_release_outside_the_owning_handles_is_reported(tree):
    path = tree / "platform/linux/location/geocoder_nominatim.cpp"
    path.write_text(path.read_text() + "\nstatic void leak(char* p) { g_free(p); }\n")
    result = run(tree)
    assert result.returncode == 1
    assert "geocoder_nominatim.cpp: calls g_free" in result.stdout, result.stdout
    # The owning handles themselves may release.
    assert "support/glib_handles.h" not in result.stdout
