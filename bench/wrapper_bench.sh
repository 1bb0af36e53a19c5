#!/usr/bin/env bash
# The wrapper's cost to the terminal, against one plain pseudo-terminal hop
# (`script -qfec`) on the same kind of outer terminal:
#   - bulk output: `cat` of a 200 MiB file (BRUMLET_BENCH_MIB to change it),
#     goal: wrapper / plain hop <= 1.05;
#   - echo latency: one keystroke until its echo comes back.
# Runs are interleaved (REPETITIONS, default 7) and compared by their medians
# and by their best runs (the least disturbed by other work on the machine).
# Usage: bench/wrapper_bench.sh [build dir]   (after a build)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$here/build"}
reps=${REPETITIONS:-7}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$build/bin/wrapper_bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false --benchmark_format=json >"$out"

python3 - "$out" <<'PY'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration" or b.get("error_occurred"):
        continue
    name = b["run_name"].split("/iterations")[0]
    runs.setdefault(name, []).append(b["real_time"] if b["time_unit"] != "ms" else b["real_time"] * 1000)
def med(name):
    return statistics.median(runs[name])
for kind, unit, scale in (("bulk", "ms", 1000.0), ("echo", "us", 1.0)):
    w, s = med(kind + "/wrapper"), med(kind + "/script")
    wm, sm = min(runs[kind + "/wrapper"]), min(runs[kind + "/script"])
    print(f"{kind}: wrapper {w/scale:.1f} {unit}, plain hop {s/scale:.1f} {unit}, ratio {w/s:.3f} "
          f"(best runs: {wm/scale:.1f} vs {sm/scale:.1f} {unit}, ratio {wm/sm:.3f}) "
          f"(median of {len(runs[kind + '/wrapper'])}; wrapper runs {sorted(round(x/scale, 1) for x in runs[kind + '/wrapper'])}, "
          f"plain {sorted(round(x/scale, 1) for x in runs[kind + '/script'])})")
PY
