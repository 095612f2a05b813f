# SPDX-License-Identifier: GPL-3.0-or-later
"""The errors of kravelo: each carries the program's own message (Swedish,
as the program tells it), the file it names and the line, when there are."""

import re

_LINE = re.compile(r"\brad (\d+)")


class Error(Exception):
    """An error of the simulator.

    message: the program's message, as kravelo prints it.
    file: the file it names, or None.
    line: the line of that file (from 1), or None.
    result: for an error that ended a drive, the Result of the run so far.
    """

    def __init__(self, message, file=None, line=None):
        super().__init__(message)
        self.message = message
        self.file = file
        if line is None:
            found = _LINE.search(message)
            line = int(found.group(1)) if found else None
        self.line = line
        self.result = None

    def __str__(self):
        return self.message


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
    """The Qt module cannot be loaded, or it could not draw the plots."""


# Shown as the package's own: kravelo.FileError, not kravelo._errors.FileError.
for _cls in (Error, FileError, SettingError, ScriptError, TableLookupError, NonFiniteError,
             UnknownNameError, ModuleError):
    _cls.__module__ = "kravelo"
del _cls
