#!/usr/bin/env bash
# The 200-peer burst into the app showing its list at each allocator arena
# count, the counts in turn so that the machine's load falls on all alike:
# ROUNDS rounds (default 5), each one process a size and count, every process
# on cores 0 and 1 alone under the measuring lock. Prints one line a process
# (longest block min / median / max of the timed bursts, the first burst,
# memory grown) and a summary a count and size.
# Usage: bench/burst_arenas.sh [ROUNDS] [COUNTS, default "1 2 4 8"] [SIZES, default "20000 1000"]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
rounds="${1:-5}"
counts="${2:-1 2 4 8}"
sizes="${3:-20000 1000}"
out="$(mktemp -d /tmp/burst-arenas.XXXXXX)"
echo "results in $out"
for round in $(seq 1 "$rounds"); do
  # Each round starts the counts at another place.
  read -ra list <<<"$counts"
  order=()
  for i in "${!list[@]}"; do order+=("${list[$(((i + round - 1) % ${#list[@]}))]}"); done
  for size in $sizes; do
    for count in "${order[@]}"; do
      file="$out/$size-$count-$round.json"
      flock /tmp/measure.lock sh -c "echo \"load \$(cut -d' ' -f1 /proc/loadavg) at \$(date +%H:%M:%S)\" >'$file.load'; \
        BURST_LIMIT_MS=\${BURST_LIMIT_MS:-120000} MALLOC_ARENA_MAX=$count taskset -c 0,1 '$build/bench/bench_chat_burst_bench' \
        --benchmark_filter='BM_Burst/$size/200/1/' --benchmark_format=json >'$file' 2>'$file.err'"
      python3 - "$file" "$size" "$count" "$round" <<'PY'
import json, sys
f, size, count, rnd = sys.argv[1:]
c = json.load(open(f))["benchmarks"][0]
load = open(f + ".load").read().strip()
print(f"{size:>5} arenas {count} round {rnd}: {c['blocked_ms_min']:.1f} / {c['blocked_ms_med']:.1f} / {c['blocked_ms_max']:.1f} "
      f"({c['first_burst_blocked_ms']:.1f}), grown {c['grown_MB_min']:.1f}-{c['grown_MB_max']:.1f} MB, "
      f"stored and confirmed {c['s_med']:.2f} s, {load}", flush=True)
PY
    done
  done
done
python3 - "$out" <<'PY'
import glob, json, os, sys, statistics
rows = {}
for f in glob.glob(os.path.join(sys.argv[1], "*.json")):
    size, count, _ = os.path.basename(f)[:-5].split("-")
    c = json.load(open(f))["benchmarks"][0]
    r = rows.setdefault((int(size), int(count)), {"max": [], "med": [], "first": [], "grown": []})
    r["max"].append(c["blocked_ms_max"]); r["med"].append(c["blocked_ms_med"])
    r["first"].append(c["first_burst_blocked_ms"]); r["grown"] += [c["grown_MB_min"], c["grown_MB_max"]]
for (size, count), r in sorted(rows.items(), key=lambda kv: (-kv[0][0], kv[0][1])):
    over = sum(1 for a, b in zip(r["max"], r["first"]) if max(a, b) > 33)
    print(f"{size:>5} arenas {count}: processes over 33 ms {over} of {len(r['max'])}, worst timed {max(r['max']):.1f}, "
          f"worst first {max(r['first']):.1f}, median of medians {statistics.median(r['med']):.1f}, "
          f"grown {min(r['grown']):.1f}-{max(r['grown']):.1f} MB")
PY
