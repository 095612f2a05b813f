# SPDX-License-Identifier: GPL-3.0-or-later
"""Kravelo, the driving simulator, from Python: drives, traces and sweeps
with the program's own figures."""

import os
from typing import Any, Literal, Mapping, Sequence, overload

import numpy as np
import numpy.typing as npt

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Value = str | bytes | int | float | os.PathLike[str]

class Error(Exception):
    """An error of the simulator, with the program's message."""

    message: str
    """The program's message, as kravelo prints it (Swedish)."""
    file: str | None
    """The file the message names, or None."""
    line: int | None
    """The line of that file (from 1), or None."""
    result: Result | None
    """For an error that ended a drive: the Result of the run so far."""
    def __init__(self, message: str, file: str | None = ..., line: int | None = ...) -> None: ...

class FileError(Error):
    """A file or folder that cannot be read, written or used."""

class SettingError(Error, ValueError):
    """A setting, or a plan's column or value, that cannot be used."""

class ScriptError(Error, ValueError):
    """A script, or an event of a frame, that cannot be read."""

class TableLookupError(Error, LookupError):
    """A table lookup that found no value (the run wrote ERROR.TAB)."""

class NonFiniteError(Error, ArithmeticError):
    """A quantity of a step that is no finite number."""

class UnknownNameError(Error, KeyError):
    """A variable of the state asked for by a name it does not have."""

class ModuleError(Error, ImportError):
    """The Qt module cannot be loaded, or could not draw the plots."""

class Result:
    """What a drive leaves: its summary, trace and report."""

    @property
    def summary(self) -> dict[str, float | int | str]:
        """The columns of summary.csv: floats, steps an int, end_reason a str."""
    @property
    def trace(self) -> dict[str, npt.NDArray[Any]]:
        """The columns of --trace as read-only NumPy arrays over the values
        the drive kept (no copy): reals float64, integers int64, codes S1,
        Message str objects. One row a frame that ran a step."""
    @property
    def end_reason(self) -> str:
        """mode_100, end_time, end_distance, empty_tank, max_frames, paused,
        interrupted or error."""
    @property
    def steps(self) -> int:
        """Rows of the trace."""
    @property
    def notices(self) -> list[str]:
        """What the run told on the way (zero divisors and the like)."""
    @property
    def trace_bytes(self) -> int:
        """Bytes held by the trace's values."""
    def write_report(self, folder: _Path) -> None:
        """Writes the --report folder: summary.csv, the plots (Qt module) and
        report.html. Raises FileError or ModuleError."""
    def trace_frame(self) -> Any:
        """The trace as a pandas DataFrame (a copy; needs pandas)."""
    def summary_frame(self) -> Any:
        """The summary as a one-row pandas DataFrame (needs pandas)."""

class Run:
    """One drive of a start folder, as kravelo --headless runs it.

    Run(folder, script=None, max_frames=None, **settings): settings replace
    lines of the folder's CONS.VAL by their constants-file names
    (VehicleMass=1400, CycleType="T"; case ignored)."""

    def __init__(
        self,
        folder: _Path,
        script: _Path | None = ...,
        max_frames: int | None = ...,
        **settings: _Value,
    ) -> None: ...
    def drive(self) -> Result:
        """Drives to the end (the rest after start() or frame()); Ctrl-C
        ends it at the next frame with KeyboardInterrupt."""
    def start(self) -> None:
        """The start-up sequence and START."""
    def frame(
        self,
        keys: str | bytes | None = ...,
        mouse: tuple[int, int] | None = ...,
        stopstart: bool = ...,
        events: Sequence[str] | None = ...,
    ) -> bool:
        """One frame after the user's input (the headless script's events);
        False, running nothing, once the run is over."""
    @property
    def ended(self) -> bool:
        """Whether the run is over."""
    @property
    def frames(self) -> int:
        """Frames run so far."""
    @property
    def end_reason(self) -> str:
        """The summary's end_reason; "running" while it goes on."""
    @property
    def notices(self) -> list[str]: ...
    def summary(self) -> dict[str, float | int | str]:
        """The summary of the run so far."""
    def result(self) -> Result:
        """The Result of the ended run."""
    def __getitem__(self, name: str) -> float | int | str | list[Any]:
        """A variable of the state by name (a trace column or a snapshot variable)."""
    @staticmethod
    def variables() -> list[str]:
        """The names run[...] takes."""

def trace_columns() -> list[str]:
    """The columns of --trace, in order."""

def make_car(
    description: _Path, folder: _Path, start_folder: _Path | None = ...
) -> dict[str, Any]:
    """Makes a car folder from a TOML description, as kravelo --make-car;
    what the tool tells, as a dict. Raises FileError."""

def make_cycle(
    input: _Path,
    output: _Path,
    dt: float = ...,
    step: float = ...,
    speed_kmh: float = ...,
    smooth_m: float = ...,
    row_m: float = ...,
) -> dict[str, Any]:
    """Makes a drive cycle file from a speed trace (CSV) or a GPS track (GPX),
    as kravelo --make-cycle; what it made, as a dict. Raises FileError."""

@overload
def sweep(
    folder: _Path,
    plan: Any,
    jobs: int = ...,
    *,
    max_frames: int | None = ...,
    keep_results: _Path | None = ...,
    frame: Literal[False],
) -> list[dict[str, Any]]: ...
@overload
def sweep(
    folder: _Path,
    plan: Any,
    jobs: int = ...,
    *,
    max_frames: int | None = ...,
    keep_results: _Path | None = ...,
    frame: bool | None = ...,
) -> Any:
    """Runs a sweep as kravelo --sweep over a plan (DataFrame, list of dicts
    or a CSV file); rows in plan order, as a DataFrame or a list of dicts."""
