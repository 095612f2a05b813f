#!/usr/bin/env bash
# Whole-process benchmark: a headless run of 100 000 frames of the sample car
# on a long time cycle with a fixed 0.04 s step, the complementary result file
# on and the trace off. Prints the wall time and peak memory of each run and
# their medians.
#   bench/long_run.sh [path/to/kravelo] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$root/build/release/kravelo}"
runs="${2:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"

# The NEDC four times over: 4720 s, enough for 100 000 steps of 0.04 s.
awk 'BEGIN { off = 0 }
     NF >= 6 && $4 != 100 { rows[n++] = $0 }
     END {
       for (r = 0; r < 4; r++) for (i = 0; i < n; i++) {
         split(rows[i], c, " "); printf "%s %s %s %s %s %s\r\n", c[1] + r * 1180, c[2], c[3], c[4], c[5], c[6]
       }
       printf "%d 0 0 100 1 0\r\n%d 0 0 0 1 0\r\n", 4 * 1180, 4 * 1180 + 1
     }' "$work/NEDC.CYK" > "$work/LANG.CYK"

# Constants: the long cycle as time cycle, cycle type T, fixed time step 0.04 s.
awk 'NR == 1 { print "LANG.CYK\r"; next }
     NR == 35 { print "1000000\r"; next }
     NR == 37 { print "T\r"; next }
     NR == 56 { print "D\r"; next }
     NR == 57 { print "0.04\r"; next }
     { print }' "$work/CONS.VAL" > "$work/CONS.tmp" && mv "$work/CONS.tmp" "$work/CONS.VAL"

walls=(); rss=()
for i in $(seq "$runs"); do
  /usr/bin/time -v "$exe" --headless --dir "$work" --max-frames 100000 --quiet 2> "$work/time.txt"
  w=$(awk -F': ' '/Elapsed \(wall clock\)/ { split($2, t, ":"); print t[1] * 60 + t[2] }' "$work/time.txt")
  r=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  u=$(awk -F': ' '/User time/ { print $2 }' "$work/time.txt")
  s=$(awk -F': ' '/System time/ { print $2 }' "$work/time.txt")
  walls+=("$w"); rss+=("$r")
  echo "run $i: ${w} s wall (${u} s user, ${s} s system), ${r} kB peak"
done
printf '%s\n' "${walls[@]}" | sort -n | awk '{ a[NR] = $1 } END { print "median wall: " a[int((NR + 1) / 2)] " s (min " a[1] ", max " a[NR] ")" }'
printf '%s\n' "${rss[@]}" | sort -n | awk '{ a[NR] = $1 } END { print "median peak memory: " a[int((NR + 1) / 2)] " kB" }'
rows=$(($(wc -l < "$work/RESULTATP.TXT") - 2))
echo "rows in the complementary result file: $rows"
