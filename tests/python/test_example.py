# SPDX-License-Identifier: GPL-3.0-or-later
# The example of the README runs without a display and draws its plot.
import os
import subprocess
import sys

import pytest

from conftest import SOURCE


def test_sweep_mass_example(sample, tmp_path):
    pytest.importorskip("matplotlib")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    out = tmp_path / "plot.png"
    done = subprocess.run([sys.executable, SOURCE / "examples" / "sweep_mass.py", sample, out],
                          capture_output=True, text=True, env=env, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert out.read_bytes()[:4] == b"\x89PNG"
    lines = done.stdout.splitlines()
    assert len(lines) == 12 and lines[0].startswith("   900 kg")
    # Heavier burns more.
    per100 = [float(line.split()[2]) for line in lines]
    assert per100[-1] > per100[0]
