#!/usr/bin/env python3
"""Writes the sample start folder's drive cycles NEDC.CYK and KARTA.CYK and
the constants file CONS.VAL, as sample/README.md describes them. The car's
tables come from `kravelo --make-car`, the WLTC and FTP-75 from
`kravelo --make-cycle`.

Run from anywhere:  python3 sample/tools/make_sample_data.py
Standard library only. Every file is written with CR LF line ends.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.dirname(HERE)


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            line.encode("ascii")  # table and cycle files stay plain ASCII
            f.write(line.encode("ascii") + b"\r\n")


def num(v, decimals):
    """Fixed-point text without a trailing '.0' noise for integers."""
    s = f"{v:.{decimals}f}"
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# The car Smabil16 (its engine, vehicle and gear tables and the efficiency-map
# picture) is made by the program itself from Smabil16/car.toml:
#     kravelo --make-car sample/Smabil16/car.toml sample/Smabil16
VEHICLE_MASS = 1250.0      # kg, as in car.toml
MAX_ENGINE_RPM = 6500      # as in car.toml


# ---------------------------------------------------------------- cycles ----

def kmh(v):
    return v / 3.6


# The NEDC from its published definition: ECE-15 urban cycle (195 s) four
# times, then the extra-urban cycle EUDC (400 s). Each phase is (seconds,
# speed at its end in km/h); speed runs linearly within a phase.
ECE15 = [(11, 0), (4, 15), (8, 15), (2, 10), (3, 0), (21, 0),
         (5, 15), (2, 15), (5, 32), (24, 32), (8, 10), (3, 0), (21, 0),
         (5, 15), (2, 15), (9, 35), (2, 35), (8, 50), (12, 50), (8, 35),
         (13, 35), (2, 32), (7, 10), (3, 0), (7, 0)]
EUDC = [(20, 0), (5, 15), (2, 15), (9, 35), (2, 35), (8, 50), (2, 50),
        (13, 70), (50, 70), (8, 50), (69, 50), (13, 70), (50, 70), (35, 100),
        (30, 100), (20, 120), (10, 120), (16, 80), (8, 50), (10, 0), (20, 0)]


def nedc_trace():
    """Speed in km/h at every whole second 0..1180."""
    trace = [0.0]
    for phases in [ECE15] * 4 + [EUDC]:
        for secs, end in phases:
            start = trace[-1]
            for i in range(1, secs + 1):
                trace.append(start + (end - start) * i / secs)
    return trace


def nedc_cycle():
    trace = nedc_trace()
    assert len(trace) == 1181
    lines = []
    # The row starting at second t demands the speed that the trace reaches
    # at the end of that second. Time increment 0.5 s.
    for t in range(1179):
        lines.append(f"{t:<6} {kmh(trace[t + 1]):8.4f}  0  0  0.5  0")
    lines.append(f"{1179:<6} {0:8.4f}  0  100  0.5  0   Programslut")
    lines.append(f"{1180:<6} {0:8.4f}  0  0  0.5  0")
    return lines


# A country road of about 16 km: (start m, km/h, slope %, mode, time increment
# or hold seconds, curve code, note).
KARTA = [
    (0, 50, 0, 0, 0.04, 0, "Start i byn, 50 km/h"),
    (400, 50, 1.0, 0, 0.04, 0, "svag uppforsbacke"),
    (700, 50, 0, 0, 0.04, -1150, "vansterkurva i byn"),
    (900, 45, 0, 0, 0.04, 0, ""),
    (950, 40, 0, 0, 0.04, 0, ""),
    (1000, 30, 0, 0, 0.04, 0, "skolomrade, 30 km/h"),
    (1250, 50, 0, 0, 0.04, 0, ""),
    (1500, 70, 0.5, 0, 0.04, 0, "ut ur byn, 70 km/h"),
    (2000, 70, 2.0, 0, 0.04, 2200, "hogerkurva i uppforsbacke"),
    (2600, 70, -1.5, 0, 0.04, 0, ""),
    (3200, 90, 0, 0, 0.04, 0, "landsvag, 90 km/h"),
    (4000, 90, 3.0, 0, 0.04, 0, "lang backe upp"),
    (4800, 90, -2.0, 0, 0.04, -2250, "vansterkurva nedfor"),
    (5600, 90, -4.0, 0, 0.04, 0, "brant nedfor"),
    (6000, 90, 0, 0, 0.04, 0, ""),
    (6500, 80, 0, 0, 0.04, 0, "korsning narmar sig"),
    (6700, 70, 0, 0, 0.04, 0, ""),
    (6850, 60, 0, 0, 0.04, 0, ""),
    (6950, 50, 0, 0, 0.04, 0, ""),
    (7000, 40, 0, 0, 0.04, 0, ""),
    (7040, 30, 0, 0, 0.04, 0, ""),
    (7070, 20, 0, 0, 0.04, 0, ""),
    (7090, 12, 0, 0, 0.04, 0, ""),
    (7100, 0, 0, 21, 15, 0, "stopplikt: stanna i 15 s"),
    (7110, 30, 0, 0, 0.04, 3080, "svang hoger"),
    (7200, 70, 0, 0, 0.04, 0, "70 km/h"),
    (7600, 70, 5.0, 103, 0.04, 0, "brant backe upp, manuell trea"),
    (8300, 70, 6.0, 0, 0.04, -2150, "vansterkurva i backen"),
    (8900, 70, 2.0, 120, 0.04, 0, "krona, automatvaxel igen"),
    (9400, 80, -3.0, 0, 0.04, 0, "80 km/h nedfor"),
    (10400, 80, -5.0, 0, 0.04, 1200, "hogerkurva i brant nedforsbacke"),
    (11000, 80, 0, 0, 0.04, 0, ""),
    (11800, 90, 0.5, 0, 0.04, 0, "90 km/h"),
    (13000, 90, -1.0, 0, 0.04, -1200, "vansterkurva"),
    (13800, 80, 0, 0, 0.04, 0, ""),
    (13950, 70, 0, 0, 0.04, 0, ""),
    (14400, 60, 0, 0, 0.04, 0, ""),
    (14500, 50, 0, 0, 0.04, 0, "nasta by, 50 km/h"),
    (15200, 50, 1.5, 0, 0.04, 0, ""),
    (15600, 40, 0, 0, 0.04, 0, ""),
    (15650, 30, 0, 0, 0.04, 0, "framme, 30 km/h"),
    (15800, 30, 0, 100, 0.04, 0, "Programslut"),
    (15810, 30, 0, 0, 0.04, 0, "sista raden gor ingenting"),
]


def karta_cycle():
    lines = []
    for start, v, slope, mode, dt, curve, note in KARTA:
        line = f"{start:<6} {kmh(v):7.3f} {num(slope, 1):>5} {mode:>4} {num(dt, 2):>5} {curve:>6}"
        lines.append((line + "   " + note).rstrip())
    return lines


# ------------------------------------------------------------- constants ----

def constants_file():
    max_power_w = 85000.0
    lines = [
        "NEDC.CYK", "KARTA.CYK", "Smabil16", "", "MOTOR.TAB", "", "FORDON.TAB",
        "VAXEL.TAB", "", "Vgrad.BMP", "", "", "RESULTAT.TXT", "RESULTATP.TXT",
        "Provkorning",
        num(max_power_w / 120.0, 2),   # 16 MaxDemandCurrent
        num(max_power_w / 120.0, 2),   # 17 AltMaxDemandCurrent
        num(VEHICLE_MASS, 1),          # 18 VehicleMass
        "0", "0",                      # 19, 20
        "50",                          # 21 FuelTankVolume
        "0", "0",                      # 22, 23
        "11000",                       # 24 MaxBrakeForce
        "500",                         # 25 AuxPower
        "0",                           # 26
        "-1",                          # 27 AirDragArea: the vehicle table's
        "0", "0",                      # 28, 29
        "", "",                        # 30, 31
        "8.74", "0.75", str(MAX_ENGINE_RPM),  # 32-34
        "100000", "1000000",           # 35 EndTime, 36 EndDistance
        "K",                           # 37 CycleType
        "1",                           # 38
        "0111",                        # 39 SaveFlags
        "1",                           # 40
        "J", "N", "N", "N",            # 41-44
        "", "", "", "", "", "", "",    # 45-51 initial values: a fresh run
        "0", "0", "0",                 # 52-54
        "", "",                        # 55 DriveMode, 56 TimeMode
        "0.04",                        # 57 Dt
        "A",                           # 58 GearMode
    ]
    assert len(lines) == 58
    return lines


def main():
    write_lines(os.path.join(SAMPLE, "NEDC.CYK"), nedc_cycle())
    write_lines(os.path.join(SAMPLE, "KARTA.CYK"), karta_cycle())
    write_lines(os.path.join(SAMPLE, "CONS.VAL"), constants_file())
    tr = nedc_trace()
    print(f"NEDC trace distance {sum(tr[:-1]) / 3.6 / 1000:.3f} km (rectangles)")


if __name__ == "__main__":
    main()
