#!/usr/bin/env bash
# Time per frame against pixel count on log axes (ours, cairo, Qt, the memory floor), from the
# JSON that bench_edit prints with --benchmark_format=json.
#   bench/plot.sh                         run build/release/bench/bench_edit, keep its JSON in
#                                         build/release/bench/bench_edit.json, plot out/paint-time.png
#   bench/plot.sh results.json [out.png]  plot a run kept earlier; the committed plot is refreshed
#                                         on purpose: bench/plot.sh build/release/bench/bench_edit.json bench/paint-time.png
# Needs python3 and gnuplot (Debian gnuplot-nox).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${2:-out/paint-time.png}
mkdir -p "$(dirname "$out")"
if [ $# -ge 1 ]; then
  json=$1
else
  json=build/release/bench/bench_edit.json
  build/release/bench/bench_edit --benchmark_format=json >"$json"
fi

data=$(mktemp)
plot=$(mktemp)
trap 'rm -f "$data" "$plot"' EXIT
# The data, one block per series (pixels, median µs per frame), and the plot command naming the
# blocks present: ours in solid lines, the peers dashed, the memory floor dotted.
python3 - "$json" "$data" >"$plot" <<'PY'
import json, sys
Series = [
    ("Edit/Repaint/opaque", "ours: whole WM_PAINT with text, opaque", 1, "#9400d3"),
    ("Edit/Repaint/transparent", "ours: whole WM_PAINT with text, transparent", 1, "#c080ff"),
    ("Edit/Frame/opaque", "ours: doDrawEdit (compose + copy), opaque", 1, "#0060c0"),
    ("Edit/Compose/opaque", "ours: frame composition, opaque", 1, "#00a0e0"),
    ("Cairo/Frame", "cairo: the same opaque frame", 2, "#e08000"),
    ("Qt/LineEdit", "Qt 5: styled QLineEdit render", 2, "#c00000"),
    ("Memory/memset+memcpy", "memset + memcpy of the surface", 3, "#404040"),
    ("Memory/memset", "memset of the surface", 3, "#000000"),
]
Scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
median = {}
for r in json.load(open(sys.argv[1]))["benchmarks"]:
    if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
        continue
    family, size = r.get("run_name", r["name"]).rsplit("/", 1)
    w, h = (int(v) for v in size.split("x"))
    median[(family, w * h)] = r["real_time"] * Scale[r["time_unit"]]
blocks, parts = [], []
for family, title, dash, colour in Series:
    points = sorted((px, t) for (f, px), t in median.items() if f == family)
    if not points:
        continue
    blocks.append("\n".join(f"{px} {t}" for px, t in points))
    parts.append(f'"{sys.argv[2]}" index {len(blocks) - 1} using 1:2 with linespoints lw 2 pt 7 ps 0.8 '
                 f'dt {dash} lc rgb "{colour}" title "{title}"')
open(sys.argv[2], "w").write("\n\n\n".join(blocks) + "\n")
print("plot " + ", \\\n     ".join(parts))
PY

gnuplot <<GP
set terminal pngcairo size 1000,640 font "DejaVu Sans,10" noenhanced
set output "$out"
set title "One edit control painted: time per frame against its size (medians of one run, the peers in the same process)"
set logscale xy
set xlabel "pixels in the control: 121×21, 400×40, 1920×1080, 3840×2160"
set ylabel "µs per frame"
set format y "%g"
set xtics ("2,541" 2541, "16,000" 16000, "2.07 M" 2073600, "8.29 M" 8294400)
set grid xtics ytics mytics
set key inside left top Left reverse box opaque spacing 1.2
load "$plot"
GP
echo "plot: $out"
