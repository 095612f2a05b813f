#!/usr/bin/env bash
# Two builds side by side, in the same minutes: the step (bench_step), the
# frame drawing (bench_draw), the headless start and a sweep of 1000 NEDC runs
# with 2 jobs. Every measure alternates between the two builds (A B, then
# B A, ...) so that the host's drift from minute to minute biases neither;
# each line gives the medians of A and B and B / A (the Google Benchmark
# figures in CPU time, the whole-process ones in wall time).
#   bench/compare-builds.sh BUILD_A BUILD_B [repeats]
# BUILD_A and BUILD_B are build folders (each with kravelo, bench_step and
# bench_draw), for example the code before a change and after it.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen  # bench_draw paints on a QImage
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 BUILD_A BUILD_B [repeats]" >&2; exit 2; }
a="$(realpath "$1")" b="$(realpath "$2")"
repeats="${3:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"
awk 'BEGIN {
  print "run,Ttidd,CycleType,TimeMode,Dt,VehicleMass,AirDragArea"
  for (i = 1; i <= 1000; i++) printf "r%d,NEDC.CYK,T,D,1,%d,%.4f\n", i, 900 + i % 800, 0.5 + 0.0003 * i
}' >"$work/plan.csv"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# gbench BUILD BENCH FILTER: the benchmark's median CPU time in ns (of the
# repetitions the benchmark asks for itself, or of one).
gbench() {
  "$1/$2" --benchmark_filter="$3" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 { n = $1; gsub(/"/, "", n)
      if (n ~ /_(mean|stddev|cv)$/) next
      t = $4; u = $5; gsub(/"/, "", u)
      if (u == "us") t *= 1e3; else if (u == "ms") t *= 1e6; else if (u == "s") t *= 1e9
      v = t; if (n ~ /_median$/) { print v; found = 1; exit } }
      END { if (!found) print v }'
}
# wall COMMAND...: the wall time in seconds.
wall() {
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f\n", e - s }'
}
startup() { # BUILD: 21 starts, their median
  local i t=()
  for i in $(seq 21); do
    t+=("$(wall "$1/kravelo" --headless --dir "$work" --max-frames 1 --quiet)")
  done
  printf '%s\n' "${t[@]}" | median
}
sweep() { wall "$1/kravelo" --sweep "$work/plan.csv" --dir "$work" --out "$work/out.csv" --jobs 2; }

measure() { # NAME UNIT COMMAND... (run with the build folder added last)
  local name=$1 unit=$2
  shift 2
  local xa=() xb=() i
  for i in $(seq "$repeats"); do
    if ((i % 2)); then
      xa+=("$("$@" "$a")") xb+=("$("$@" "$b")")
    else
      xb+=("$("$@" "$b")") xa+=("$("$@" "$a")")
    fi
  done
  local ma mb
  ma=$(printf '%s\n' "${xa[@]}" | median)
  mb=$(printf '%s\n' "${xb[@]}" | median)
  printf '%-28s A %10s %s   B %10s %s   B/A %.3f   (A: %s; B: %s)\n' "$name" "$ma" "$unit" "$mb" \
    "$unit" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print b / a }')" "${xa[*]}" "${xb[*]}"
}
gstep() { gbench "$1" bench_step BM_SimulationStep; }
gframe() { gbench "$1" bench_draw FullFrame; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
measure "bench_step (ns)" ns gstep
measure "bench_draw FullFrame (ns)" ns gframe
measure "headless start (s)" s startup
measure "sweep 1000 NEDC, 2 jobs (s)" s sweep
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
