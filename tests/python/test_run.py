# SPDX-License-Identifier: GPL-3.0-or-later
# Runs side by side, in threads, interrupted; the trace handed over without a
# copy; the report; the documentation a user's editor reads.
import ast
import os
import signal
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import kravelo


def test_two_runs_interleaved_are_independent(sample):
    alone = kravelo.Run(sample, VehicleMass=1100).drive().summary
    other = kravelo.Run(sample, VehicleMass=1700).drive().summary
    a, b = kravelo.Run(sample, VehicleMass=1100), kravelo.Run(sample, VehicleMass=1700)
    while not (a.ended and b.ended):
        a.frame(keys="8" if not a.ended and a["Speed"] < 5 else None)
        b.frame()
    assert b.result().summary == other
    assert a.result().summary != alone  # a got keys
    c = kravelo.Run(sample, VehicleMass=1100)
    while c.frame(keys="8" if c["Speed"] < 5 else None):
        pass
    assert c.result().summary == a.result().summary
    assert c["StepCount"] == a["StepCount"] and isinstance(c["CycleType"], str)


def test_runs_in_threads(sample):
    masses = [1000, 1200, 1400, 1600]
    expected = [kravelo.Run(sample, VehicleMass=m).drive().summary for m in masses]
    got = [None] * len(masses)

    def drive(i):
        got[i] = kravelo.Run(sample, VehicleMass=masses[i]).drive().summary

    threads = [threading.Thread(target=drive, args=(i,)) for i in range(len(masses))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == expected


def test_a_run_used_by_two_threads_at_once_is_refused(sample):
    run = kravelo.Run(sample, TimeMode="R", max_frames=50)  # 40 ms a frame: 2 s
    errors = []
    worker = threading.Thread(target=run.drive)
    worker.start()
    time.sleep(0.2)
    try:
        run.frame()
    except kravelo.Error as e:
        errors.append(str(e))
    worker.join()
    assert errors and "annan tråd" in errors[0]
    assert run.ended and run.result().steps == 50


def test_trace_is_no_copy_and_cannot_be_written(sample):
    result = kravelo.Run(sample).drive()
    speed = result.trace["Speed"]
    assert not speed.flags.owndata and not speed.flags.writeable
    with pytest.raises(ValueError):
        speed[0] = 1.0
    again = result.trace["Speed"]
    assert np.shares_memory(speed, again)
    steps = result.steps
    assert len(speed) == steps
    # The arrays keep the values alive after the result and the run are gone.
    del result
    assert len(speed) == steps and np.isfinite(speed).all()
    # The table holds each value once: 8 bytes a number (4 an index for the
    # message), doubled at most by the vectors' growth.
    result = kravelo.Run(sample).drive()
    assert result.trace_bytes <= 2 * 8 * steps * len(result.trace)


def test_trace_and_summary_frames(sample):
    pandas = pytest.importorskip("pandas")
    result = kravelo.Run(sample, max_frames=50).drive()
    df = result.trace_frame()
    assert list(df.columns) == kravelo.trace_columns() and len(df) == 50
    assert df["CycleType"].iloc[0] in ("T", "K")
    assert result.summary_frame().loc[0, "steps"] == 50


def test_state_by_name(sample):
    run = kravelo.Run(sample)
    names = kravelo.Run.variables()
    assert "Speed" in names and "VehicleMass" in names
    run.start()
    for _ in range(30):
        run.frame(keys="8")
    assert run["Speed"] > 0
    assert run["StepCount"] == 30 and run.frames == 30
    assert isinstance(run["CycleRowAhead"], list) and len(run["CycleRowAhead"]) == 6
    assert run.end_reason == "running" and run.summary()["steps"] == 30


def test_write_report(sample, tmp_path):
    result = kravelo.Run(sample, max_frames=200).drive()
    result.write_report(tmp_path / "rapport" / "djup")
    made = sorted(p.name for p in (tmp_path / "rapport" / "djup").iterdir())
    assert made == ["altitude.png", "emissions.png", "gears.png", "map.png", "report.html",
                    "speed.png", "summary.csv"]
    assert (tmp_path / "rapport" / "djup" / "speed.png").read_bytes()[:4] == b"\x89PNG"


def interrupt_soon(delay):
    timer = threading.Timer(delay, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    return timer


def test_ctrl_c_stops_a_drive(sample):
    run = kravelo.Run(sample, TimeMode="R", max_frames=2000)  # 80 s in real time
    interrupt_soon(0.3)
    with pytest.raises(KeyboardInterrupt):
        run.drive()
    assert run.ended and run.end_reason == "interrupted"
    assert run.result().summary["end_reason"] == "interrupted"
    assert 0 < run.result().steps < 1000  # ended long before its 2000 frames
    # The interpreter goes on.
    assert kravelo.Run(sample, max_frames=5).drive().steps == 5


def test_ctrl_c_stops_a_sweep(sample):
    plan = [{"TimeMode": "R", "VehicleMass": 1000 + i} for i in range(8)]  # 80 s in real time
    interrupt_soon(0.3)
    with pytest.raises(KeyboardInterrupt):
        kravelo.sweep(sample, plan, jobs=2, max_frames=500)
    assert len(kravelo.sweep(sample, [{"VehicleMass": 1}], max_frames=3, frame=False)) == 1


def test_help_and_stub():
    assert "constants" in kravelo.Run.__doc__ and "Ctrl-C" in kravelo.Run.drive.__doc__
    assert "plan" in kravelo.sweep.__doc__
    stub = Path(kravelo.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    declared = {n.name for n in tree.body if isinstance(n, (ast.ClassDef, ast.FunctionDef))}
    assert set(kravelo.__all__) <= declared
    methods = {n.name for c in tree.body if isinstance(c, ast.ClassDef) and c.name == "Run"
               for n in c.body if isinstance(n, ast.FunctionDef)}
    public = {m for m in dir(kravelo.Run) if not m.startswith("_")} | {"__getitem__"}
    assert public <= methods


def test_no_qt_until_a_report_is_asked_for(sample, tmp_path):
    import subprocess
    import sys
    code = """
import sys, kravelo
def qt():
    return "libQt6" in open("/proc/self/maps").read()
result = kravelo.Run(sys.argv[1], max_frames=20).drive()
kravelo.sweep(sys.argv[1], [{"VehicleMass": 1200}], max_frames=5, frame=False)
before = qt()
result.write_report(sys.argv[2])
print(before, qt())
"""
    done = subprocess.run([sys.executable, "-c", code, sample, tmp_path / "r"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["False", "True"]


def test_a_run_let_go_of_keeps_its_result_rows(sample):
    import gc
    run = kravelo.Run(sample, SaveFlags="1111")
    for _ in range(30):
        run.frame()
    del run
    gc.collect()
    left = {p.name: p.read_bytes() for p in sample.glob("RESULTAT*.TXT")}
    kravelo.Run(sample, SaveFlags="1111", max_frames=30).drive()
    ended = {p.name: p.read_bytes() for p in sample.glob("RESULTAT*.TXT")}
    assert ended and all(len(b) > 0 for b in ended.values())
    assert left == ended
