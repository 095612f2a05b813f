# SPDX-License-Identifier: GPL-3.0-or-later
# The car and cycle tools from Python: the same files as the program's tools,
# errors as exceptions.
import pytest

from conftest import SOURCE, kravelo, run_program


def test_make_car_writes_what_the_program_writes(tmp_path):
    description = SOURCE / "sample" / "Turbo10" / "car.toml"
    made = kravelo.make_car(description, tmp_path / "py", start_folder=tmp_path / "start")
    assert made["name"] == "Turbo10"
    assert made["rated_power_kw"] == pytest.approx(70.0, abs=0.05)
    assert len(made["top_speed_kmh"]) == 6
    status, _, err = run_program("--make-car", description, tmp_path / "prog")
    assert status == 0, err
    for name in ("MOTOR.TAB", "FORDON.TAB", "VAXEL.TAB", "Vgrad.BMP"):
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "prog" / name).read_bytes()
    assert kravelo.Run(tmp_path / "start").drive().end_reason == "mode_100"


def test_make_cycle_and_drive_it(sample, tmp_path):
    trace = tmp_path / "trace.csv"
    trace.write_text("time_s,speed_kmh\n0,0\n10,36\n40,36\n50,0\n60,0\n")
    made = kravelo.make_cycle(trace, sample / "EGEN.CYK")
    assert made["rows"] == 6 and made["length"] == 60 and not made["distance_cycle"]
    result = kravelo.Run(sample, Ttidd="EGEN.CYK", CycleType="T").drive()
    assert result.end_reason == "mode_100"


@pytest.mark.parametrize(
    "text, says",
    [
        ("time_s,speed_kmh\n0,0\n0,1\n", "rad 3: tiden stiger inte"),
        ("time_s\n0\n1\n", "ingen hastighetskolumn"),
    ],
)
def test_bad_traces_raise_file_errors(tmp_path, text, says):
    trace = tmp_path / "bad.csv"
    trace.write_text(text)
    with pytest.raises(kravelo.FileError) as caught:
        kravelo.make_cycle(trace, tmp_path / "BAD.CYK")
    assert says in str(caught.value)
    assert not (tmp_path / "BAD.CYK").exists()


def test_bad_description_raises_a_file_error(tmp_path):
    description = tmp_path / "bil.toml"
    description.write_text('[car]\nname = "X"\nmass_lb = 2000\n')
    with pytest.raises(kravelo.FileError) as caught:
        kravelo.make_car(description, tmp_path / "ut")
    assert caught.value.line == 3
    assert "okänd nyckel car.mass_lb" in str(caught.value)
    assert not (tmp_path / "ut").exists()
