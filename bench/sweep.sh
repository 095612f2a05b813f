#!/usr/bin/env bash
# Whole-process benchmark of a parameter sweep: 1000 runs of the sample car on
# the NEDC in fixed steps of 1 s (1181 steps a run), mass and drag area varied,
# with 1 job and with 2; the same plan split in two --rows halves through GNU
# parallel must give the same bytes. Prints each run's wall and CPU time, the
# medians, the speed-up from 1 to 2 jobs and the machine's load before.
#   bench/sweep.sh [path/to/kravelo] [repeats] [rows]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(realpath "${1:-$root/build/release/kravelo}")"
repeats="${2:-5}"
rows="${3:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"

awk -v n="$rows" 'BEGIN {
  print "run,Ttidd,CycleType,TimeMode,Dt,VehicleMass,AirDragArea"
  for (i = 1; i <= n; i++) printf "r%d,NEDC.CYK,T,D,1,%d,%.4f\n", i, 900 + i % 800, 0.5 + 0.0003 * i
}' > "$work/plan.csv"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
declare -A med
for jobs in 1 2; do
  walls=()
  for i in $(seq "$repeats"); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
      "$exe" --sweep "$work/plan.csv" --dir "$work" --out "$work/out$jobs.csv" --jobs "$jobs"
    read -r w u s m < "$work/time.txt"
    walls+=("$w")
    echo "jobs $jobs, run $i: $w s wall ($u s user, $s s system), $m kB peak"
  done
  med[$jobs]=$(printf '%s\n' "${walls[@]}" | median)
  echo "jobs $jobs: median wall ${med[$jobs]} s for $rows runs"
done
cmp -s "$work/out1.csv" "$work/out2.csv" && echo "1 job and 2 jobs: the same bytes" \
  || { echo "1 job and 2 jobs differ"; exit 1; }
awk -v a="${med[1]}" -v b="${med[2]}" 'BEGIN { printf "speed-up from 1 to 2 jobs: %.2fx\n", a / b }'

if command -v parallel >/dev/null; then
  half=$((rows / 2))
  (cd "$work" && parallel --will-cite -k -j 2 "$exe" --sweep plan.csv --dir . \
      --out 'part{#}.csv' --rows {} --jobs 1 ::: "1-$half" "$((half + 1))-$rows" &&
    cat part1.csv part2.csv > parts.csv)
  cmp -s "$work/out1.csv" "$work/parts.csv" && echo "two halves through GNU parallel: the same bytes" \
    || { echo "the halves differ from the whole"; exit 1; }
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
