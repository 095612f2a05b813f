# SPDX-License-Identifier: GPL-3.0-or-later
# Bad settings, files, plans and events: each a kravelo.Error of its kind
# with the program's message, its file and line; never a crash, and the
# interpreter drives on afterwards.
import os
from pathlib import Path

import pytest

from conftest import run_program

import kravelo

E = kravelo


# (settings, when it is refused: "init" or "drive", class, words of the
# message, line)
SETTINGS = [
    ({"Foo": 1}, "init", E.SettingError, 'okänd kolumn "Foo"', 1),
    ({"VehicleMass": "x"}, "init", E.SettingError, 'kolumn VehicleMass: "x" är inget tal', 2),
    ({"VehicleMass": float("nan")}, "init", E.SettingError, '"nan" är inget tal', 2),
    ({"VehicleMass": float("inf")}, "init", E.SettingError, '"inf" är inget tal', 2),
    ({"VehicleMass": [1400]}, "init", E.SettingError, "är inget tal", 2),
    ({"VehicleMass": 1, "vehiclemass": 2}, "init", E.SettingError, "står två gånger", 1),
    ({"VehicleMass": "1\n2"}, "init", E.SettingError, "radslut", 2),
    ({"Tkarta": ""}, "drive", E.FileError, "kolumn Tkarta: värdet är tomt", 2),
    ({"Tkarta": "CYK/"}, "drive", E.FileError, "inget filnamn efter sista /", 2),
    ({"Tkarta": "SAKNAS.CYK"}, "drive", E.FileError, "SAKNAS.CYK\": filen finns inte", None),
    ({"MaxEngineRpm": 60000}, "drive", E.TableLookupError, "Avbrott p g a att TABR1", None),
    ({"MaxEngineRpm": -1e308}, "drive", E.NonFiniteError, "blir inget ändligt tal", None),
]


@pytest.mark.parametrize("settings,when,cls,words,line", SETTINGS,
                         ids=[str(s[0])[:30] for s in SETTINGS])
def test_bad_settings(sample, settings, when, cls, words, line):
    with pytest.raises(cls) as caught:
        kravelo.Run(sample, **settings).drive()
    e = caught.value
    assert isinstance(e, kravelo.Error)
    assert words in str(e) and e.message == str(e)
    assert e.line == line
    if when == "drive":
        # The run so far comes with the error, ended as "error".
        assert e.result is not None and e.result.end_reason == "error"
        assert e.result.summary["end_reason"] == "error"
    if cls is E.TableLookupError:
        assert (sample / "ERROR.TAB").is_file()  # as --headless writes it
    # The interpreter drives on.
    assert kravelo.Run(sample, max_frames=5).drive().steps == 5


def test_setting_messages_are_the_plans(sample, tmp_path):
    # The same column or value in a plan file gives the same words.
    for header, value, words in [("Foo", "1", 'okänd kolumn "Foo"'),
                                 ("VehicleMass", "x", '"x" är inget tal')]:
        (tmp_path / "p.csv").write_text(f"{header}\r\n{value}\r\n")
        status, _, err = run_program("--sweep", tmp_path / "p.csv", "--dir", sample, "--out",
                                     tmp_path / "o.csv")
        assert status == 1
        with pytest.raises(kravelo.SettingError) as caught:
            kravelo.Run(sample, **{header: value})
        program = err.strip().split(": ", 1)[1]
        assert caught.value.message.split(": ", 1)[1] == program
        assert words in program


def test_bad_files_and_names(sample, tmp_path):
    cases = [
        (lambda: kravelo.Run(tmp_path / "saknas"), E.FileError, "Fel i mappen"),
        (lambda: kravelo.Run(tmp_path).drive(), E.FileError, 'CONS.VAL": filen finns inte'),
        (lambda: kravelo.Run(sample, script=tmp_path / "s.txt"), E.FileError, "filen finns inte"),
        (lambda: kravelo.Run(sample, script=tmp_path), E.FileError, "filen finns inte"),
        (lambda: kravelo.Run(sample, max_frames=-1), E.SettingError, "--max-frames"),
        (lambda: kravelo.Run(sample)["Nope"], E.UnknownNameError, 'okänd variabel "Nope"'),
        (lambda: kravelo.Run(sample).frame(events=["bogus"]), E.ScriptError, "okänd händelse"),
        (lambda: kravelo.Run(sample).frame(events=["key ab"]), E.ScriptError, "ett enda tecken"),
        (lambda: kravelo.Run(sample).frame(events=["key a\n9 key b"]), E.ScriptError, "en enda rad"),
        (lambda: kravelo.Run(sample).frame(events=[3]), E.ScriptError, "str"),
        (lambda: kravelo.Run(sample).frame(keys="\u4e00"), E.ScriptError, "Windows-1252"),
        (lambda: kravelo.Run(sample).frame(mouse=(1,)), E.ScriptError, "mouse väntar"),
        (lambda: kravelo.Run(sample).result(), E.Error, "körningen pågår"),
    ]
    for call, cls, words in cases:
        with pytest.raises(cls) as caught:
            call()
        assert words in str(caught.value)
    assert isinstance(E.UnknownNameError("x"), KeyError)
    script = tmp_path / "bad.txt"
    script.write_text("0 key 8\n# note\n3 hopp\n")
    with pytest.raises(kravelo.ScriptError) as caught:
        kravelo.Run(sample, script=script)
    assert caught.value.line == 3 and "bad.txt" in str(caught.value)


def test_report_folder_that_cannot_be_made(sample, tmp_path):
    result = kravelo.Run(sample, max_frames=20).drive()
    (tmp_path / "fil").write_text("")
    with pytest.raises(kravelo.FileError) as caught:
        result.write_report(tmp_path / "fil" / "rapport")
    assert "rapport" in str(caught.value)
    with pytest.raises(kravelo.FileError):
        result.write_report("")


PLANS = [
    ([], "planen är tom", 1),
    ({"VehicleMass": 1}, "en lista av dict", None),
    ([1, 2], "en lista av dict", None),
    ([{"VehicleMass": 1}, {"AirDragArea": 1}], "1 värden där rubriken har 2 kolumner", 2),
    ([{"Fart": 1}], 'okänd kolumn "Fart"', 1),
    ([{"VehicleMass": "tung"}], '"tung" är inget tal', 2),
    ([{"run": "a/b", "VehicleMass": 1}], "duger inte som mappnamn", 2),
    ([{"run": "a", "VehicleMass": 1}, {"run": "a", "VehicleMass": 2}], "finns redan på rad 2", 3),
    ([{"VehicleMass": 1, "run": "sist"}, {"VehicleMass": 2, "run": "x"}], None, None),
]


@pytest.mark.parametrize("plan,words,line", PLANS, ids=[str(p[0])[:30] for p in PLANS])
def test_bad_plans(sample, plan, words, line):
    if words is None:  # "run" need not come first in a dict
        rows = kravelo.sweep(sample, plan, max_frames=3, frame=False)
        assert [r["run"] for r in rows] == ["sist", "x"]
        return
    with pytest.raises(kravelo.SettingError) as caught:
        kravelo.sweep(sample, plan, max_frames=3, frame=False)
    assert words in str(caught.value)
    assert caught.value.line == line


def test_bad_sweep_files(sample, tmp_path):
    with pytest.raises(kravelo.FileError) as caught:
        kravelo.sweep(sample, tmp_path / "saknas.csv")
    assert caught.value.file == os.fsencode(tmp_path / "saknas.csv").decode()
    (tmp_path / "p.csv").write_text("VehicleMass\r\n1200\r\n1300,4\r\n")
    with pytest.raises(kravelo.SettingError) as caught:
        kravelo.sweep(sample, tmp_path / "p.csv")
    assert caught.value.line == 3
    with pytest.raises(kravelo.FileError):
        kravelo.sweep(tmp_path / "saknas", [{"VehicleMass": 1}])
    with pytest.raises(kravelo.SettingError):
        kravelo.sweep(sample, [{"VehicleMass": 1}], jobs=-1)
    # A run that fails is a row with its error; the others go on.
    rows = kravelo.sweep(sample, [{"Tkarta": "SAKNAS.CYK"}, {"Tkarta": "KARTA.CYK"}],
                         max_frames=10, frame=False)
    assert rows[0]["end_reason"] == "error" and "SAKNAS.CYK" in rows[0]["error"]
    assert rows[0]["fuel_l"] is None
    assert rows[1]["end_reason"] == "max_frames" and rows[1]["error"] == ""
