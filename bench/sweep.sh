#!/usr/bin/env bash
# Whole-process benchmark of a parameter sweep: 1000 runs of the sample car on
# the NEDC in fixed steps of 1 s (1181 steps a run), mass and drag area varied,
# with 1 job and with 2, interleaved; the same plan split in two --rows halves
# through GNU parallel must give the same bytes. Prints each run's wall and CPU
# time, the medians, the speed-up from 1 to 2 jobs and the machine's load.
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
# The host's speed drifts from minute to minute, so the runs with 1 job and
# with 2 are interleaved (their order alternating) and the speed-up is also
# given per adjacent pair, which drift between pairs does not bias.
sweep() { # jobs repeat
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
    "$exe" --sweep "$work/plan.csv" --dir "$work" --out "$work/out$1.csv" --jobs "$1"
  read -r w u s m < "$work/time.txt"
  echo "jobs $1, run $2: $w s wall ($u s user, $s s system), $m kB peak" >&2
  echo "$w"
}
walls1=() walls2=() ratios=()
for i in $(seq "$repeats"); do
  if ((i % 2)); then
    a=$(sweep 1 "$i") b=$(sweep 2 "$i")
  else
    b=$(sweep 2 "$i") a=$(sweep 1 "$i")
  fi
  walls1+=("$a") walls2+=("$b")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done
m1=$(printf '%s\n' "${walls1[@]}" | median)
m2=$(printf '%s\n' "${walls2[@]}" | median)
echo "jobs 1: median wall $m1 s for $rows runs (fastest $(printf '%s\n' "${walls1[@]}" | sort -n | head -1) s)"
echo "jobs 2: median wall $m2 s for $rows runs (fastest $(printf '%s\n' "${walls2[@]}" | sort -n | head -1) s)"
cmp -s "$work/out1.csv" "$work/out2.csv" && echo "1 job and 2 jobs: the same bytes" \
  || { echo "1 job and 2 jobs differ"; exit 1; }
echo "speed-up from 1 to 2 jobs per pair: ${ratios[*]}"
echo "speed-up from 1 to 2 jobs: median of pairs $(printf '%s\n' "${ratios[@]}" | median)x," \
  "of medians $(awk -v a="$m1" -v b="$m2" 'BEGIN { printf "%.2f", a / b }')x"

if command -v parallel >/dev/null; then
  half=$((rows / 2))
  (cd "$work" && parallel --will-cite -k -j 2 "$exe" --sweep plan.csv --dir . \
      --out 'part{#}.csv' --rows {} --jobs 1 ::: "1-$half" "$((half + 1))-$rows" &&
    cat part1.csv part2.csv > parts.csv)
  cmp -s "$work/out1.csv" "$work/parts.csv" && echo "two halves through GNU parallel: the same bytes" \
    || { echo "the halves differ from the whole"; exit 1; }
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
