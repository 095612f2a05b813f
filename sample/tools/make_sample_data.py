#!/usr/bin/env python3
"""Writes the sample start folder's text files from the models described in
sample/README.md: the car Smabil16 (engine, vehicle and gear tables), the two
drive cycles NEDC.CYK and KARTA.CYK, and the constants file CONS.VAL.

Run from anywhere:  python3 sample/tools/make_sample_data.py
Standard library only. Every file is written with CR LF line ends.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.dirname(HERE)
CAR = os.path.join(SAMPLE, "Smabil16")

PI = 3.14  # the program's own constant for rpm <-> rad/s


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            line.encode("ascii")  # table and cycle files stay plain ASCII
            f.write(line.encode("ascii") + b"\r\n")


def clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def num(v, decimals):
    """Fixed-point text without a trailing '.0' noise for integers."""
    s = f"{v:.{decimals}f}"
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---------------------------------------------------------------- engine ----

DISPLACEMENT_L = 1.6
MAX_ENGINE_RPM = 6500

# Full-load torque of a naturally aspirated 1.6 l four-valve petrol engine,
# Nm over rpm. Below idle speed the curve stands for a launch with a slipping
# clutch (the program holds the engine at 300 rpm at standstill), so it does
# not fall to zero there. 155 Nm at 4000 rpm, 85 kW at 6000 rpm.
FULL_LOAD = [
    (0, 100), (300, 104), (800, 112), (1000, 116), (1500, 128), (2000, 137),
    (2500, 143), (3000, 148), (3500, 152), (4000, 155), (4500, 154),
    (5000, 150), (5500, 144), (6000, 135), (6500, 124), (7000, 105),
    (7500, 80),
]

MAP_RPM = [300, 600, 800, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500,
           4000, 4500, 5000, 5500, 6000, 6500, 7000]
MAP_NM = [2.5, 5, 7.5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 110,
          120, 130, 140, 150, 160, 175]


def full_load(rpm):
    for (r0, t0), (r1, t1) in zip(FULL_LOAD, FULL_LOAD[1:]):
        if rpm <= r1:
            return t0 + (t1 - t0) * (rpm - r0) / (r1 - r0)
    return FULL_LOAD[-1][1]


def nm_per_bar():
    """Torque of 1 bar mean effective pressure: p * Vd / (4 pi)."""
    return 1e5 * DISPLACEMENT_L * 1e-3 / (4 * math.pi)


def friction_bar(rpm):
    k = rpm / 1000.0
    return 0.9 + 0.08 * k + 0.03 * k * k


def enrichment(rpm, x):
    """0 = stoichiometric, 1 = full enrichment (lambda about 0.87)."""
    return clamp01((x - 0.9) / 0.1) * clamp01((rpm - 3500) / 2500.0)


def operating_point(rpm, torque):
    tfl = full_load(rpm)
    x = min(torque / tfl, 1.0)  # load fraction; columns above full load repeat it
    t = x * tfl
    e = enrichment(rpm, x)
    lam = 1.0 - 0.13 * e
    return t, x, e, lam


def efficiency(rpm, torque):
    t, x, e, lam = operating_point(rpm, torque)
    eta_i = 0.40 - 0.07 * ((rpm - 3000) / 3000.0) ** 2
    eta_i *= 1.0 - 0.35 * clamp01((1000 - rpm) / 700.0)   # idle, heat losses
    t_fric = friction_bar(rpm) * nm_per_bar()
    t_pump = 0.6 * (1.0 - x) * nm_per_bar()
    knock = 1.0 - 0.05 * clamp01((x - 0.85) / 0.15) * clamp01((3000 - rpm) / 2000.0)
    rich = 1.0 - 0.15 * e
    return 100.0 * eta_i * t / (t + t_fric + t_pump) * knock * rich


def co_factor(rpm, torque):
    t, x, e, lam = operating_point(rpm, torque)
    return 50 + 20 * (1 - x) + 20 * clamp01((1200 - rpm) / 900.0) + 4500 * (1 - lam)


def nox_factor(rpm, torque):
    t, x, e, lam = operating_point(rpm, torque)
    base = (3 + 32 * x ** 1.5) * (0.75 + 0.25 * clamp01(rpm / 3000.0))
    return base * (1 - 3.5 * (1 - lam))


def hc_factor(rpm, torque):
    t, x, e, lam = operating_point(rpm, torque)
    return 4 + 14 * (1 - x) ** 2 + 8 * clamp01((1500 - rpm) / 1200.0) + 10 * (1 - lam)


def map_table(tid, title, fn, decimals):
    lines = [f"TAB {tid} {title}",
             "Nm:    " + "".join(f"{num(c, 1):>7}" for c in MAP_NM)]
    lines.append("")
    for r in MAP_RPM:
        lines.append(f"{r:<7}" + "".join(f"{num(fn(r, c), decimals):>7}" for c in MAP_NM))
        lines.append("")  # the line after a row is never read
    return lines


def engine_table():
    lines = [
        "Smabil16 motordata: bensinmotor 1.6 liter, fyra cylindrar, 85 kW vid 6000 rpm",
        "Const",
        "Gasstegsintervall i sekunder, minsta tid mellan tva gaskommandon:",
        "0.2",
        "Slut pa konstantdelen.",
        "",
        "TAB 1 Fullastmoment i Nm over motorvarvtal i rpm",
    ]
    lines += [f"{r:<7}{t}" for r, t in FULL_LOAD]
    lines.append("")
    lines += map_table(2, "Verkningsgrad i procent. Rader: varvtal i rpm, kolumner: moment i Nm.",
                       efficiency, 1)
    lines += map_table(3, "CO i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.",
                       co_factor, 0)
    lines += map_table(4, "NOx i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.",
                       nox_factor, 1)
    lines += map_table(5, "HC i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.",
                       hc_factor, 1)
    lines += ["Slut pa motordata.", "Inga fler rader.", "Slut."]
    return lines


# --------------------------------------------------------------- vehicle ----

VEHICLE_MASS = 1250.0      # kg
CDA = 0.65                 # m2, Cd 0.31 times frontal area 2.10 m2
F0 = 0.0105 * VEHICLE_MASS * 9.81   # rolling resistance at rest, N
F1 = 0.8                            # N per m/s, tyre losses rising with speed
F2 = 0.638 * CDA                    # N per (m/s)^2, half the air density 0.638


def road_load(v):
    return F0 + F1 * v + F2 * v * v


def vehicle_table():
    lines = [
        "Smabil16 fordonsdata: kordmotstand (rullning plus luft) for referensbilen",
        "Const",
        "Referensbilens massa i kg:",
        num(VEHICLE_MASS, 1),
        "Referensbilens luftmotstandsarea Cd*A i kvadratmeter:",
        num(CDA, 3),
        "",
        "TAB 1 Kordmotstand i N over hastighet i m/s",
    ]
    v = 0.0
    while v <= 100.0 + 1e-9:
        lines.append(f"{num(v, 1):<7}{road_load(v):.1f}")
        v += 2.5
    lines += ["Slut pa fordonsdata.", "Inga fler rader.", "Slut."]
    return lines


# ----------------------------------------------------------------- gears ----

WHEEL_RADIUS = 0.29        # m, dynamic rolling radius of 185/60 R15 tyres
FINAL_DRIVE = 4.06
GEARS = [  # (ratio, upshift m/s, downshift m/s, efficiency A %, efficiency B %)
    (3.58, 5.0, 0.0, 96.0, 97.0),
    (1.93, 9.5, 4.0, 97.0, 97.0),
    (1.28, 14.0, 7.5, 97.5, 97.0),
    (0.95, 19.0, 11.5, 98.0, 97.0),
    (0.76, 999.0, 16.0, 97.5, 97.0),
]


def rpm_per_mps(ratio):
    return ratio * FINAL_DRIVE * 60.0 / (2.0 * PI * WHEEL_RADIUS)


def gear_table():
    rows = []
    for ratio, up, down, ea, eb in GEARS:
        rows.append((up, down, ea, rpm_per_mps(ratio), eb))
    # Gears 6 to 10 do not exist: they repeat fifth gear and are never reached.
    rows += [rows[4]] * 5
    return [f"{up:7.1f} {down:6.1f} {ea:6.1f} {r:8.2f} {eb:6.1f}" for up, down, ea, r, eb in rows]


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
    write_lines(os.path.join(CAR, "MOTOR.TAB"), engine_table())
    write_lines(os.path.join(CAR, "FORDON.TAB"), vehicle_table())
    write_lines(os.path.join(CAR, "VAXEL.TAB"), gear_table())
    write_lines(os.path.join(SAMPLE, "NEDC.CYK"), nedc_cycle())
    write_lines(os.path.join(SAMPLE, "KARTA.CYK"), karta_cycle())
    write_lines(os.path.join(SAMPLE, "CONS.VAL"), constants_file())
    peak = max(efficiency(r, c) for r in MAP_RPM for c in MAP_NM)
    power = max(full_load(r) * r * 2 * PI / 60 for r in range(0, MAX_ENGINE_RPM + 1, 50))
    print(f"peak efficiency {peak:.1f} %, max power {power / 1000:.1f} kW")
    print(f"F0 {F0:.1f} N, F1 {F1} N/(m/s), F2 {F2:.4f} N/(m/s)^2")
    print("ratios", [round(rpm_per_mps(g[0]), 2) for g in GEARS])
    tr = nedc_trace()
    print(f"NEDC trace distance {sum(tr[:-1]) / 3.6 / 1000:.3f} km (rectangles)")


if __name__ == "__main__":
    main()
