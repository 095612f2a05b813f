#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sweeps the car's mass on the sample's time cycle and plots the fuel
consumption over it.

    python3 examples/sweep_mass.py [FOLDER] [OUT.png]

FOLDER is the start folder (default: sample/ beside this folder), OUT.png
the plot (default: consumption.png). Needs the module kravelo (see the
README's Python section) and matplotlib; draws without a display.
"""
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import kravelo


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parents[1] / "sample"
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else Path("consumption.png")
    masses = range(900, 2001, 100)
    plan = [{"run": f"m{m}", "VehicleMass": m, "CycleType": "T"} for m in masses]
    rows = kravelo.sweep(folder, plan, jobs=2, frame=False)
    failed = [r for r in rows if r["error"]]
    for r in failed:
        print(f"{r['run']}: {r['error']}", file=sys.stderr)
    done = [r for r in rows if not r["error"]]

    fig, ax = plt.subplots(figsize=(8, 5))
    ax.plot([r["VehicleMass"] for r in done], [r["fuel_l_per_100km"] for r in done], "o-")
    ax.set_xlabel("Massa (kg)")
    ax.set_ylabel("Förbrukning (l/100 km)")
    ax.set_title("Förbrukning över massan, tidscykeln")
    ax.grid(True)
    fig.savefig(out, dpi=100)
    for r in done:
        print(f"{r['VehicleMass']:6.0f} kg  {r['fuel_l_per_100km']:6.3f} l/100 km")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
