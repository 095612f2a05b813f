#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Benchmarks of the Python module, side by side with the program, medians
of interleaved repeats (the host's speed drifts from minute to minute):

  sweep   1000 runs (bench/sweep.sh's plan) from kravelo.sweep and from
          kravelo --sweep, both with --jobs 2
  frame   run.frame() in a Python loop against the same frames in drive()
          (the C++ loop), per frame
  trace   handing the trace of a 100 000-frame drive to NumPy
  memory  peak memory of a 100 000-frame drive (Python and the program)

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py \\
        [--repeats N] [--only sweep,frame,trace,memory]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
PROGRAM = Path(os.environ.get("KRAVELO_BINARY", ROOT / "build" / "release" / "kravelo"))

import kravelo  # noqa: E402
import numpy  # noqa: E402,F401  (kravelo imports NumPy at the first trace; not timed here)
import pandas  # noqa: E402,F401  (nor pandas at the first DataFrame)
import resource  # noqa: E402


def long_folder(work):
    """The sample with the NEDC four times over as time cycle, fixed 0.04 s
    steps: 100 000 frames and more (as bench/long_run.sh)."""
    folder = work / "long"
    shutil.copytree(ROOT / "sample", folder)
    rows = []
    for line in (folder / "NEDC.CYK").read_text(errors="replace").splitlines():
        c = line.split()
        if len(c) >= 6 and c[3] != "100":
            rows.append(c)
    out = []
    for r in range(4):
        for c in rows:
            out.append(" ".join([str(float(c[0]) + r * 1180).rstrip("0").rstrip(".")] + c[1:6]))
    out += [f"{4 * 1180} 0 0 100 1 0", f"{4 * 1180 + 1} 0 0 0 1 0"]
    (folder / "LANG.CYK").write_text("\r\n".join(out) + "\r\n")
    cons = (folder / "CONS.VAL").read_bytes().split(b"\r\n")
    for number, value in {1: b"LANG.CYK", 35: b"1000000", 37: b"T", 56: b"D", 57: b"0.04"}.items():
        cons[number - 1] = value
    (folder / "CONS.VAL").write_bytes(b"\r\n".join(cons))
    return folder


# The frame and the trace are timed in CPU time of the calling thread (drive()
# runs its frames there too), which other processes on the host disturb far
# less than the wall clock.
clock = time.thread_time


def spread(values, unit, scale=1.0):
    v = sorted(x * scale for x in values)
    return f"median {statistics.median(v):.3f} {unit} (min {v[0]:.3f}, max {v[-1]:.3f})"


def bench_sweep(work, repeats):
    folder = work / "sweep"
    shutil.copytree(ROOT / "sample", folder)
    plan = [{"run": f"r{i}", "Ttidd": "NEDC.CYK", "CycleType": "T", "TimeMode": "D", "Dt": 1,
             "VehicleMass": 900 + i % 800, "AirDragArea": float(f"{0.5 + 0.0003 * i:.4f}")}
            for i in range(1, 1001)]
    lines = ["run,Ttidd,CycleType,TimeMode,Dt,VehicleMass,AirDragArea"]
    lines += [f"{r['run']},NEDC.CYK,T,D,1,{r['VehicleMass']},{0.5 + 0.0003 * int(r['run'][1:]):.4f}"
              for r in plan]
    (work / "plan.csv").write_text("\n".join(lines) + "\n")
    prog, py, ratios, prog_cpu, py_cpu = [], [], [], [], []
    for i in range(repeats):
        def cpu(who):
            r = resource.getrusage(who)
            return r.ru_utime + r.ru_stime

        def run_program():
            c = cpu(resource.RUSAGE_CHILDREN)
            t = time.perf_counter()
            subprocess.run([PROGRAM, "--sweep", work / "plan.csv", "--dir", folder, "--out",
                            work / "out.csv", "--jobs", "2"], check=True)
            wall = time.perf_counter() - t
            prog_cpu.append(cpu(resource.RUSAGE_CHILDREN) - c)
            return wall

        def run_python():
            c = cpu(resource.RUSAGE_SELF)
            t = time.perf_counter()
            rows = kravelo.sweep(folder, plan, jobs=2, frame=False)
            wall = time.perf_counter() - t
            py_cpu.append(cpu(resource.RUSAGE_SELF) - c)
            assert len(rows) == 1000
            return wall

        if i % 2 == 0:
            a = run_program()
            b = run_python()
        else:
            b = run_python()
            a = run_program()
        prog.append(a)
        py.append(b)
        ratios.append(b / a)
        print(f"  repeat {i + 1}: program {a:.3f} s, Python {b:.3f} s, ratio {b / a:.3f}")
    print(f"sweep of 1000 runs, 2 jobs: program {spread(prog, 's')}")
    print(f"                            Python  {spread(py, 's')}")
    print(f"                            Python / program per pair: median "
          f"{statistics.median(ratios):.3f}x (min {min(ratios):.3f}, max {max(ratios):.3f})")
    print(f"  CPU time (user + system): program {spread(prog_cpu, 's')}, "
          f"Python {spread(py_cpu, 's')}")
    # The same rows as a DataFrame, once, for its own cost.
    t = time.perf_counter()
    kravelo.sweep(folder, plan, jobs=2)
    print(f"  with the DataFrame made: {time.perf_counter() - t:.3f} s")


def bench_frame(folder, repeats, frames=20000):
    def c_loop_run():
        run = kravelo.Run(folder, max_frames=frames)
        run.start()
        t = clock()
        run.drive()
        return (clock() - t) / frames

    def py_loop_run():
        run = kravelo.Run(folder, max_frames=frames)
        run.start()
        frame = run.frame
        t = clock()
        while frame():
            pass
        return (clock() - t) / frames

    def py_keys_run():
        run = kravelo.Run(folder, max_frames=frames)
        run.start()
        t = clock()
        while not run.ended:
            run.frame(keys="8" if run["Speed"] < 20 else "")
        return (clock() - t) / frames

    c_loop, py_loop, py_keys = [], [], []
    for i in range(repeats):
        # The order alternates, so that a drift of the host's speed does not
        # favour one of them.
        if i % 2 == 0:
            c_loop.append(c_loop_run())
            py_loop.append(py_loop_run())
            py_keys.append(py_keys_run())
        else:
            py_keys.append(py_keys_run())
            py_loop.append(py_loop_run())
            c_loop.append(c_loop_run())
    print(f"frame, {frames} frames a run (CPU time of the thread):")
    print(f"  drive() (the C++ loop):            {spread(c_loop, 'µs', 1e6)} a frame")
    print(f"  while run.frame(): pass            {spread(py_loop, 'µs', 1e6)} a frame")
    print(f"  run.frame(keys=...) with run[...]  {spread(py_keys, 'µs', 1e6)} a frame")
    over = [p - c for p, c in zip(py_loop, c_loop)]
    over_keys = [p - c for p, c in zip(py_keys, c_loop)]
    print(f"  over the frame itself: run.frame() {spread(over, 'µs', 1e6)}; "
          f"with keys and run[...] {spread(over_keys, 'µs', 1e6)}")


def bench_trace(folder, repeats):
    handed, frames_made = [], []
    for _ in range(repeats):
        result = kravelo.Run(folder, max_frames=100000).drive()
        t = clock()
        trace = result.trace
        handed.append(clock() - t)
        assert len(trace["Speed"]) == 100000
        t = clock()
        result.trace_frame()
        frames_made.append(clock() - t)
    print(f"trace of 100 000 frames ({len(trace)} columns) to NumPy: {spread(handed, 'ms', 1e3)}")
    print(f"  the same as a pandas DataFrame (a copy): {spread(frames_made, 'ms', 1e3)}")
    print(f"  held by the table: {result.trace_bytes / 1e6:.1f} MB")


# Peak memory from the kernel's high-water mark, which starts anew with the
# process's image (ru_maxrss would keep the forking parent's).
MEMORY_CHILD = """
import sys, kravelo, numpy, pandas
def hwm():
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
base = hwm()
result = kravelo.Run(sys.argv[1], max_frames=100000).drive()
trace = result.trace
print(base, hwm(), result.trace_bytes // 1024)
"""


def bench_memory(folder, work, repeats):
    rows = []
    for _ in range(repeats):
        out = subprocess.run([sys.executable, "-c", MEMORY_CHILD, folder], capture_output=True,
                             text=True, check=True).stdout.split()
        t = subprocess.run(["/usr/bin/time", "-f", "%M", PROGRAM, "--headless", "--dir", folder,
                            "--max-frames", "100000", "--quiet", "--trace", work / "t.csv",
                            "--report", work / "rep"], capture_output=True, text=True)
        rows.append((int(out[0]), int(out[1]), int(out[2]), int(t.stderr.split()[-1])))
    base, peak, table, program = (statistics.median(r[i] for r in rows) for i in range(4))
    print(f"memory of a 100 000-frame drive: Python peak {peak / 1024:.1f} MB "
          f"({base / 1024:.1f} MB after importing kravelo, NumPy and pandas; "
          f"+{(peak - base) / 1024:.1f} MB), trace table {table / 1024:.1f} MB; "
          f"the program with --report and --trace: {program / 1024:.1f} MB")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--repeats", type=int, default=5)
    p.add_argument("--only", default="sweep,frame,trace,memory")
    a = p.parse_args()
    only = set(a.only.split(","))
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}, cores: {os.cpu_count()}")
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        folder = long_folder(work)
        if "sweep" in only:
            bench_sweep(work, a.repeats)
        if "frame" in only:
            bench_frame(folder, a.repeats)
        if "trace" in only:
            bench_trace(folder, a.repeats)
        if "memory" in only:
            bench_memory(folder, work, a.repeats)
    print(f"load after: {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    main()
