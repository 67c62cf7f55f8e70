#!/usr/bin/env bash
# An honest member's flows through the messaging host, several builds side by
# side in one run, the builds in turn so that the machine's load falls on all
# alike (docs/im-protocol.md, "The ledger's price, paid once a turn"):
# - texts: 10,000 texts from one member to another, online (tools/hostload
#   imflows, the same client for every build; the host alone on core 6, the
#   members on core 7);
# - group: 1,000 texts into an online group of 100 (the same);
# - burst: the open-chat burst BM_Burst/20000/200/2 of each build's own
#   bench/chat_burst_bench beside two busy loops on cores 6-7 (the peers'
#   process, where the host runs, on the other cores as the benchmark places
#   it; host_blocked_ms is its loop's longest gap);
# - held: the same, the peers' main thread (the host's) at nice -10, so that
#   the machine's other load does not keep it off a core: its longest gap is
#   then what the host's own work held it (needs the right to renice).
# ROUNDS rounds (default 6), each running every build once a case, the order
# moving a place each round. Every timed part holds the measuring lock of
# cores 6-7 (FLOWS_LOCK, /tmp/cores67.lock), the busy loops with it; setting
# up a flow (accounts, friends, the group) does not. Prints a line a run and
# then, a case and build: median and range of each figure, and its median's
# ratio to each other build's.
# Usage: bench/standin_flows.sh ROUNDS LABEL=BUILD_DIR ... [-- CASES]
#   bench/standin_flows.sh 6 5480b2e3=/work/old/5480b2e3/build 938082ae=/work/old/938082ae/build new=build
# CASES (after --) is any of "texts group burst held" (default all four).
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--one-burst" ]; then  # BUILD_DIR OUT NICE: one burst process under the lock
  dir="$2" file="$3" nice="$4"
  taskset -c 6,7 sh -c 'while :; do :; done' & a=$!
  taskset -c 6,7 sh -c 'while :; do :; done' & b=$!
  BURST_LIMIT_MS="${BURST_LIMIT_MS:-120000}" taskset -c 6,7 "$dir/bench/bench_chat_burst_bench" \
    --benchmark_filter='BM_Burst/20000/200/2' --benchmark_format=json >"$file" 2>"$file.err" & bench=$!
  if [ "$nice" != 0 ]; then
    peers=""
    while [ -z "$peers" ] && kill -0 "$bench" 2>/dev/null; do peers="$(pgrep -P "$bench" -f bench_burst_peers || true)"; sleep 0.05; done
    [ -n "$peers" ] && renice -n "$nice" -p "$peers" >/dev/null
  fi
  wait "$bench" || true
  kill "$a" "$b"
  exit 0
fi
rounds="${1:-6}"
shift || true
builds=()
cases="texts group burst held"
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    cases="$*"
    break
  fi
  builds+=("$1")
  shift
done
[ ${#builds[@]} -gt 0 ] || { echo "usage: $0 ROUNDS LABEL=BUILD_DIR ... [-- CASES]" >&2; exit 2; }
lock="${FLOWS_LOCK:-/tmp/cores67.lock}"
flows="${FLOWS_CLIENT:-build/tools/hostload/imflows}"
out="$(mktemp -d /tmp/standin-flows.XXXXXX)"
echo "results in $out"

run_case() {  # case label build round
  local kind="$1" label="$2" dir="$3" round="$4" file="$out/$1-$2-$4.json"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg) at $(date +%H:%M:%S)" >"$file.load"
  case "$kind" in
    texts)
      taskset -c 0-5 "$flows" --standin "$dir/tools/standin/standin" --flow texts --texts 10000 \
        --lock "$lock" --host-cores 6 --client-cores 7 --phones-from 17900000000 >"$file" 2>"$file.err" ;;
    group)
      taskset -c 0-5 "$flows" --standin "$dir/tools/standin/standin" --flow group --members 100 --texts 1000 \
        --lock "$lock" --host-cores 6 --client-cores 7 --phones-from 17900000000 >"$file" 2>"$file.err" ;;
    burst) flock "$lock" bash "$self" --one-burst "$dir" "$file" 0 ;;
    held) flock "$lock" bash "$self" --one-burst "$dir" "$file" -10 ;;
  esac
  python3 - "$file" "$kind" "$label" "$round" <<'PY'
import json, sys
f, kind, label, rnd = sys.argv[1:]
load = open(f + ".load").read().strip()
try:
    if kind in ("burst", "held"):
        c = json.load(open(f))["benchmarks"][0]
        print(f"burst {label} round {rnd}: {c['s_min']:.2f} / {c['s_med']:.2f} / {c['s_max']:.2f} s, completed "
              f"{c['completed']:.0f}, host held {c['host_blocked_ms_max']:.0f} ms at most, {load}", flush=True)
    else:
        c = json.loads(open(f).read().strip().splitlines()[-1])
        print(f"{kind} {label} round {rnd}: reached {c['reached_s']:.3f} s, host cpu {c['host_cpu_s']:.2f} s, "
              f"log {c['wal_mb']:.1f} MB (most {c['wal_max_mb']:.1f}), {load}", flush=True)
except Exception as e:
    print(f"{kind} {label} round {rnd}: no figure ({e}); see {f}.err", flush=True)
PY
}

for round in $(seq 1 "$rounds"); do
  order=()
  for i in "${!builds[@]}"; do order+=("${builds[$(((i + round - 1) % ${#builds[@]}))]}"); done
  for kind in $cases; do
    for b in "${order[@]}"; do run_case "$kind" "${b%%=*}" "${b#*=}" "$round"; done
  done
done

python3 - "$out" <<'PY'
import glob, json, os, sys, statistics
out = sys.argv[1]
rows = {}
for f in sorted(glob.glob(os.path.join(out, "*.json"))):
    kind, label, _ = os.path.basename(f)[:-5].split("-")
    try:
        if kind in ("burst", "held"):
            c = json.load(open(f))["benchmarks"][0]
            figs = {"s_med": c["s_med"], "host_blocked_ms_max": c["host_blocked_ms_max"], "completed": c["completed"]}
        else:
            c = json.loads(open(f).read().strip().splitlines()[-1])
            figs = {k: c[k] for k in ("reached_s", "host_cpu_s", "wal_mb", "wal_max_mb", "wal_later_mb")}
    except Exception:
        continue
    for k, v in figs.items():
        rows.setdefault((kind, k), {}).setdefault(label, []).append(v)
for (kind, fig), by in sorted(rows.items()):
    meds = {label: statistics.median(v) for label, v in by.items()}
    for label, v in by.items():
        ratios = "".join(f", {meds[label] / m:.2f}x {other}" for other, m in meds.items() if other != label and m)
        print(f"{kind} {fig} {label}: median {meds[label]:.3f}, {min(v):.3f}-{max(v):.3f} ({len(v)} runs){ratios}")
PY
