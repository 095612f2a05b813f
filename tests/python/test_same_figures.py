# SPDX-License-Identifier: GPL-3.0-or-later
# A drive and a sweep from Python give the program's figures to the last bit:
# the summary and the trace of kravelo --headless --report --trace, the rows
# of kravelo --sweep.
import math

import numpy as np
import pytest

from conftest import read_csv, run_program, set_lines

import kravelo


def program_drive(folder, tmp_path, *extra):
    status, _, err = run_program("--headless", "--dir", folder, "--quiet", "--report",
                                 tmp_path / "report", "--trace", tmp_path / "trace.csv", *extra)
    assert status == 0, err
    header, rows = read_csv(tmp_path / "report" / "summary.csv")
    summary = dict(zip(header, rows[0]))
    trace_header, trace_rows = read_csv(tmp_path / "trace.csv", "cp1252")
    return summary, trace_header, trace_rows


def assert_same_summary(text, summary):
    assert list(text) == list(summary)
    for column, value in text.items():
        if column == "end_reason":
            assert summary[column] == value
        elif column == "steps":
            assert summary[column] == int(value)
        else:
            # summary.csv holds the shortest text that reads back exactly.
            assert summary[column] == float(value), column


def assert_same_trace(header, rows, trace):
    assert header == list(trace)
    assert kravelo.trace_columns() == header
    assert all(len(a) == len(rows) for a in trace.values())
    for j, name in enumerate(header):
        column = trace[name]
        texts = [r[j] for r in rows]
        if column.dtype == np.float64:
            # 17 significant digits read back as the very same double.
            expected = np.array([float(t) for t in texts])
            assert np.array_equal(column.view(np.uint64), expected.view(np.uint64)), name
        elif column.dtype == np.int64:
            assert column.tolist() == [int(t) for t in texts], name
        elif column.dtype.kind == "S":
            assert [c.decode("latin-1") for c in column.tolist()] == [
                t.rstrip("\0") for t in texts], name
        else:
            assert column.tolist() == texts, name


@pytest.mark.parametrize("settings,lines", [
    ({}, {}),
    ({"CycleType": "T", "VehicleMass": 1400}, {"_37": "T", "_18": "1400"}),
    ({"Dt": 0.25, "TimeMode": "D", "AirDragArea": 0.61}, {"_57": "0.25", "_56": "D", "_27": "0.61"}),
    ({"CycleType": "K", "EndDistance": 3000}, {"_37": "K", "_36": "3000"}),
], ids=["as-is", "mass", "fixed-steps", "distance-cycle"])
def test_drive_matches_headless(sample, tmp_path, settings, lines):
    result = kravelo.Run(sample, **settings).drive()
    # The program runs a folder whose constants file holds those lines.
    set_lines(sample, **lines)
    text, header, rows = program_drive(sample, tmp_path)
    assert_same_summary(text, result.summary)
    assert_same_trace(header, rows, result.trace)
    assert result.end_reason == text["end_reason"]


SCRIPT = """\
0 key 8
5 key 8
40 mouse 300 200
60 stopstart
61 stopstart
80 key 2
120 menu MKonst1
121 click Memo1
"""


def test_script_and_frames_match_headless(sample, tmp_path):
    script = tmp_path / "s.txt"
    script.write_text(SCRIPT)
    text, header, rows = program_drive(sample, tmp_path, "--script", script, "--max-frames", 300)
    whole = kravelo.Run(sample, script=script, max_frames=300).drive()
    assert_same_summary(text, whole.summary)
    assert_same_trace(header, rows, whole.trace)

    # The same events given frame by frame.
    by_frame = {}
    for line in SCRIPT.splitlines():
        frame, event = line.split(" ", 1)
        by_frame.setdefault(int(frame), []).append(event)
    run = kravelo.Run(sample, max_frames=300)
    assert run.end_reason == "running"
    with pytest.raises(kravelo.Error):
        run.result()  # not before the end
    # Frame 0's events come before START: as a script's events of frame 0.
    run2 = kravelo.Run(sample, script=_script_of(tmp_path, "0 key 8\n"), max_frames=300)
    run2.start()
    frame = 1
    while not run2.ended:
        events = [e for e in by_frame.get(frame, []) if not e.startswith("key")]
        keys = "".join(e.split(" ", 1)[1] for e in by_frame.get(frame, []) if e.startswith("key"))
        run2.frame(keys=keys, events=events)
        frame += 1
    assert_same_summary(text, run2.result().summary)
    assert_same_trace(header, rows, run2.result().trace)


def _script_of(tmp_path, text):
    path = tmp_path / "frame0.txt"
    path.write_text(text)
    return path


def test_mouse_and_stopstart_arguments_are_their_events(sample, tmp_path):
    script = tmp_path / "m.txt"
    script.write_text("3 mouse 120 80\n9 stopstart\n")
    whole = kravelo.Run(sample, script=script, max_frames=50).drive()
    run = kravelo.Run(sample, max_frames=50)
    while run.frame(mouse=(120, 80) if run.frames == 2 else None, stopstart=run.frames == 8):
        pass
    assert run.result().summary == whole.summary
    assert run.end_reason == "paused"


PLAN = [
    {"run": "light", "VehicleMass": 1100, "AirDragArea": 0.6},
    {"run": "heavy", "VehicleMass": 1600.5, "AirDragArea": 0.8},
    {"run": "nocycle", "VehicleMass": 1200, "AirDragArea": 0.7, "Tkarta": "SAKNAS.CYK"},
    {"run": "slow", "VehicleMass": 1300, "AirDragArea": 0.75, "Dt": 0.2},
]


@pytest.mark.parametrize("jobs", [1, 2])
def test_sweep_matches_program(sample, tmp_path, jobs):
    plan = [dict(r) for r in PLAN]
    for r in plan:
        r.setdefault("Tkarta", "KARTA.CYK")
        r.setdefault("Dt", 0.5)
    columns = ["run", "VehicleMass", "AirDragArea", "Tkarta", "Dt"]
    lines = [",".join(columns)] + [",".join(str(r[c]) for c in columns) for r in plan]
    (tmp_path / "plan.csv").write_text("\r\n".join(lines) + "\r\n")
    status, _, err = run_program("--sweep", tmp_path / "plan.csv", "--dir", sample, "--out",
                                 tmp_path / "out.csv", "--jobs", jobs)
    assert status == 1, err  # one row fails
    header, rows = read_csv(tmp_path / "out.csv")

    def check(got):
        assert len(got) == len(rows)
        for row, text in zip(got, rows):
            assert list(row) == header
            for column, value in zip(header, text):
                if column in ("run", "end_reason", "error", "Tkarta"):
                    assert row[column] == value, column
                elif value == "":
                    assert row[column] is None or math.isnan(row[column]), column
                else:
                    assert row[column] == float(value), column

    check(kravelo.sweep(sample, plan, jobs=jobs, frame=False))
    check(kravelo.sweep(sample, tmp_path / "plan.csv", jobs=jobs, frame=False))
    pandas = pytest.importorskip("pandas")
    frame = kravelo.sweep(sample, pandas.DataFrame(plan)[columns], jobs=jobs)
    check(frame.to_dict(orient="records"))
    # A row of the sweep is the drive of its settings alone.
    alone = kravelo.Run(sample, VehicleMass=1100, AirDragArea=0.6, Tkarta="KARTA.CYK", Dt=0.5)
    summary = alone.drive().summary
    for column, value in summary.items():
        assert frame.loc[0, column] == value


def test_sweep_keeps_result_files_as_the_program(sample, tmp_path):
    plan = [{"run": "a", "SaveFlags": "1111", "VehicleMass": 1100},
            {"run": "b", "SaveFlags": "1111", "VehicleMass": 1500}]
    (tmp_path / "plan.csv").write_text("run,SaveFlags,VehicleMass\r\na,1111,1100\r\nb,1111,1500\r\n")
    status, _, err = run_program("--sweep", tmp_path / "plan.csv", "--dir", sample, "--out",
                                 tmp_path / "out.csv", "--keep-results", tmp_path / "prog",
                                 "--max-frames", 200)
    assert status == 0, err
    kravelo.sweep(sample, plan, max_frames=200, keep_results=tmp_path / "py", frame=False)
    prog = sorted(p.relative_to(tmp_path / "prog") for p in (tmp_path / "prog").rglob("*.TXT"))
    py = sorted(p.relative_to(tmp_path / "py") for p in (tmp_path / "py").rglob("*.TXT"))
    assert prog and prog == py
    for name in prog:
        assert (tmp_path / "prog" / name).read_bytes() == (tmp_path / "py" / name).read_bytes()
