# SPDX-License-Identifier: GPL-3.0-or-later
# The Python module's tests: the program beside it (KRAVELO_BINARY) is the
# oracle for every figure, and each test drives a copy of the sample folder.
import csv
import io
import os
import shutil
import subprocess
from pathlib import Path

import pytest

kravelo = pytest.importorskip("kravelo")

SOURCE = Path(os.environ.get("KRAVELO_SOURCE_DIR", Path(__file__).resolve().parents[2]))


@pytest.fixture
def sample(tmp_path):
    """A copy of the sample folder, which the runs may write into."""
    folder = tmp_path / "sample"
    shutil.copytree(SOURCE / "sample", folder)
    return folder


def program():
    binary = os.environ.get("KRAVELO_BINARY")
    if not binary:
        pytest.skip("KRAVELO_BINARY (the built program) is not set")
    return binary


def run_program(*args, cwd=None):
    """Runs kravelo; its status, stdout and stderr (text)."""
    # The program carries its own sanitizer runtime, when it has one: the one
    # preloaded into the interpreter is not passed on to it.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    done = subprocess.run([program(), *map(str, args)], cwd=cwd, capture_output=True,
                          env={**env, "QT_QPA_PLATFORM": "offscreen"})
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode(
        "utf-8", "replace")


def read_csv(path, encoding="utf-8"):
    """The header and the rows of a CSV file the program wrote (a trace's
    message bytes are Windows-1252)."""
    text = Path(path).read_bytes().decode(encoding, "surrogateescape")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    return rows[0], rows[1:]


def set_lines(folder, **lines):
    """Replaces lines of the folder's CONS.VAL: line number -> text."""
    path = Path(folder) / "CONS.VAL"
    text = path.read_bytes().split(b"\r\n")
    for number, value in lines.items():
        text[int(number.lstrip("_")) - 1] = value.encode()
    path.write_bytes(b"\r\n".join(text))
