#!/usr/bin/env bash
# Whole commands through the wrapper with the bash hook loaded (see
# bench/session_bench.cpp for the cases and their goals). Runs are interleaved
# (REPETITIONS, default 5); ratios are of medians, and for the bulk command
# also the median of the per-pair ratios.
# Usage: bench/session_bench.sh [build dir] [extra benchmark flags]
#   BRUMLET_BASELINE_BIN=<other build>/bin  also runs that build's wrapper
#   BRUMLET_BENCH_MB=100                    size of the bulk file in MB
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$here/build"}
shift || true
reps=${REPETITIONS:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$build/bin/session_bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false --benchmark_format=json "$@" >"$out"

python3 - "$out" <<'PY'
import json, statistics, sys
runs, counters = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration" or b.get("error_occurred"):
        continue
    name = b["run_name"].split("/iterations")[0].split("/manual_time")[0]
    runs.setdefault(name, []).append(b["real_time"])
    for key in ("ms_per_command", "ms_per_start", "idle_MiB", "peak_MiB", "after_MiB"):
        if key in b:
            counters.setdefault(name, {}).setdefault(key, []).append(b[key])
med = statistics.median
others = [v for v in ("wrapped", "baseline") if any(k.endswith("/" + v) for k in runs)]
for case, shell in (("hook", "bash"), ("hook-zsh", "zsh"), ("hook-fish", "fish")):
    if case + "/plain" not in counters:
        continue
    p = med(counters[case + "/plain"]["ms_per_command"])
    for v in others:
        if case + "/" + v in counters:
            w = med(counters[case + "/" + v]["ms_per_command"])
            print(f"{case} ({v}): {w:.2f} ms per command, plain {shell} {p:.2f} ms: {w - p:+.2f} ms added, "
                  f"ratio {w / p:.2f} (goal: at most 1 ms added, 2 ms under load)")
if "command/plain" in runs:
    p = runs["command/plain"]
    for v in others:
        if "command/" + v in runs:
            w = runs["command/" + v]
            pairs = [a / b for a, b in zip(w, p)]
            print(f"100 MB cat ({v}): {med(w):.0f} ms, two plain hops {med(p):.0f} ms, ratio {med(w) / med(p):.3f}, "
                  f"median of {len(pairs)} pairs {med(pairs):.3f} (goal <= 1.0); wrapped {sorted(round(x) for x in w)}, "
                  f"plain {sorted(round(x) for x in p)}")
if "stop/plain" in runs:
    p = med(runs["stop/plain"])
    for v in others:
        if "stop/" + v in runs:
            w = med(runs["stop/" + v])
            print(f"5 MiB then exit ({v}): {w:.0f} ms until the wrapper is gone, plain hop {p:.0f} ms: "
                  f"{w - p:+.0f} ms, ratio {w / p:.2f} (stop budget 3000 ms)")
if "start/plain" in counters and "start/eval" in counters:
    p, b, e = (med(counters["start/" + v]["ms_per_start"]) for v in ("plain", "block", "eval"))
    print(f"new terminal to first prompt: plain bash {p:.1f} ms, recorded through the start-up lines {b:.1f} ms, "
          f"with the earlier lines {e:.1f} ms: {b - p:+.1f} ms against {e - p:+.1f} ms, "
          f"ratio {(b - p) / (e - p):.2f} of the added time")
    if "start/baseline" in counters:
        o = med(counters["start/baseline"]["ms_per_start"])
        print(f"shell start, the baseline through its own lines: {o:.1f} ms, {o - p:+.1f} ms over plain bash; "
              f"this build's start-up lines / baseline {b / o:.2f}, added time {(b - p) / (o - p):.2f}")
for v in others:
    c = counters.get("peak/" + v)
    if c:
        print(f"100 MB cat read at full speed ({v}): peak {med(c['peak_MiB']):.1f} MiB (goal <= 16)")
for v in others:
    c = counters.get("memory/" + v)
    if c:
        idle, peak, after = med(c["idle_MiB"]), med(c["peak_MiB"]), med(c["after_MiB"])
        print(f"1 GB command ({v}): peak {peak:.1f} MiB (goal <= 16), after {after:.1f} MiB (goal <= 10), "
              f"at the first prompt {idle:.1f} MiB; peak / first prompt {peak / idle:.2f}")
PY
