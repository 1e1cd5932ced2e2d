#!/usr/bin/env bash
# Time per frame against pixel count on log axes (ours, cairo, Qt, the memory floor), from the
# JSON that bench_edit prints with --benchmark_format=json.
#   bench/plot.sh                       run build/release/bench/bench_edit, keep its JSON in
#                                       build/release/bench/bench_edit.json, plot bench/paint-time.png
#   bench/plot.sh results.json [out.png]  plot a run kept earlier
# Needs python3 and gnuplot (Debian gnuplot-nox).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${2:-bench/paint-time.png}
if [ $# -ge 1 ]; then
  json=$1
else
  json=build/release/bench/bench_edit.json
  build/release/bench/bench_edit --benchmark_format=json >"$json"
fi

data=$(mktemp)
trap 'rm -f "$data"' EXIT
# One block per series (gnuplot's index), each line: pixels, median µs per frame.
python3 - "$json" >"$data" <<'EOF'
import json, sys
Series = [
    ("Edit/Repaint/opaque", "ours: whole WM_PAINT with text, opaque"),
    ("Edit/Repaint/transparent", "ours: whole WM_PAINT with text, transparent"),
    ("Edit/Frame/opaque", "ours: doDrawEdit (compose + copy), opaque"),
    ("Edit/Compose/opaque", "ours: frame composition, opaque"),
    ("Cairo/Frame", "cairo: the same opaque frame"),
    ("Qt/LineEdit", "Qt 5: styled QLineEdit render"),
    ("Memory/memset+memcpy", "memset + memcpy of the surface"),
    ("Memory/memset", "memset of the surface"),
]
Scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
        continue
    name = r.get("run_name", r["name"])
    family, size = name.rsplit("/", 1)
    w, h = (int(v) for v in size.split("x"))
    median[(family, w * h)] = r["real_time"] * Scale[r["time_unit"]]
for family, title in Series:
    points = sorted((px, t) for (f, px), t in median.items() if f == family)
    if not points:
        continue
    print(f'"{title}"')
    for px, t in points:
        print(px, t)
    print("\n")
EOF

gnuplot <<EOF
set terminal pngcairo size 1000,640 font "DejaVu Sans,10"
set output "$out"
set title "One edit control painted, time per frame (medians; one run, one process)"
set logscale xy
set xlabel "pixels in the control (121×21, 400×40, 1920×1080, 3840×2160)"
set ylabel "µs per frame"
set format y "%g"
set xtics ("2,541" 2541, "16,000" 16000, "2.07 M" 2073600, "8.29 M" 8294400)
set grid xtics ytics mytics
set key top left
set datafile separator whitespace
plot for [i=0:*] "$data" index i using 1:2 with linespoints lw 2 pt 7 title columnheader(1)
EOF
echo "plot: $out"
