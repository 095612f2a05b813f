# SPDX-License-Identifier: GPL-3.0-or-later
"""Kravelo, the driving simulator, from Python.

    import kravelo
    run = kravelo.Run("sample", CycleType="T", VehicleMass=1400)
    result = run.drive()                  # as kravelo --headless
    result.summary["fuel_l_per_100km"]    # summary.csv's columns
    result.trace["Speed"]                 # --trace's columns, NumPy arrays
    df = result.trace_frame()             # a pandas DataFrame (pandas optional)
    table = kravelo.sweep("sample", plan, jobs=2)   # as kravelo --sweep

The figures are those of the program, to the last bit: the drive, the
summary and the sweep run through the program's own code.
"""

import sys

from ._errors import (
    Error,
    FileError,
    ModuleError,
    NonFiniteError,
    ScriptError,
    SettingError,
    TableLookupError,
    UnknownNameError,
)
from ._kravelo import Result, Run, make_car, make_cycle, trace_columns
from . import _kravelo

__all__ = [
    "Run",
    "Result",
    "sweep",
    "trace_columns",
    "make_car",
    "make_cycle",
    "Error",
    "FileError",
    "SettingError",
    "ScriptError",
    "TableLookupError",
    "NonFiniteError",
    "UnknownNameError",
    "ModuleError",
]


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _trace_frame(self):
    """The trace as a pandas DataFrame (a copy; codes as one-character str).

    Raises ImportError when pandas is not installed; the trace itself
    (Result.trace) needs only NumPy."""
    pandas = _pandas()
    if pandas is None:
        raise ImportError("trace_frame() needs pandas (Debian: python3-pandas)")
    columns = {}
    for name, values in self.trace.items():
        columns[name] = values.astype("U1") if values.dtype.kind == "S" else values
    return pandas.DataFrame(columns)


def _summary_frame(self):
    """The summary as a one-row pandas DataFrame."""
    pandas = _pandas()
    if pandas is None:
        raise ImportError("summary_frame() needs pandas (Debian: python3-pandas)")
    return pandas.DataFrame([self.summary])


Result.trace_frame = _trace_frame
Result.summary_frame = _summary_frame


def sweep(folder, plan, jobs=0, *, max_frames=None, keep_results=None, frame=None):
    """Runs a sweep as kravelo --sweep: one run of the start folder a row of
    the plan, on `jobs` threads (0: one per core) with the GIL released, and
    one row of results per run, in plan order.

    plan: a pandas DataFrame, a list of dicts (setting name -> value; an
        optional "run" names the row), or the name of a plan file (CSV).
        The settings are the constants file's, refused with the plan's
        messages (SettingError naming the plan's line: the header is line 1).
    max_frames, keep_results: --max-frames and --keep-results.
    frame: True for a pandas DataFrame, False for a list of dicts; by
        default a DataFrame when pandas is installed.

    Each row: run, the varied values, the summary's columns, end_reason and
    error (empty, or why the run failed; its figures are then None).
    Ctrl-C ends the runs at their next frame and raises KeyboardInterrupt.
    """
    # A DataFrame comes from a pandas already imported: no import for a list.
    loaded = sys.modules.get("pandas")
    if loaded is not None and isinstance(plan, loaded.DataFrame):
        plan = [
            {str(k): v for k, v in row.items()}
            for row in plan.to_dict(orient="records")
        ]
    elif isinstance(plan, dict):
        raise SettingError("planen är en lista av dict (inställning: värde), "
                           "en DataFrame eller en CSV-fil")
    rows = _kravelo.sweep_rows(folder, plan, jobs, max_frames, keep_results)
    if frame is False:
        return rows
    pandas = _pandas()
    if pandas is None:
        if frame:
            raise ImportError("sweep(frame=True) needs pandas (Debian: python3-pandas)")
        return rows
    return pandas.DataFrame({name: [r[name] for r in rows] for name in rows[0]} if rows else {})
