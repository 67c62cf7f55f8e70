#!/usr/bin/env bash
# The real app's private anonymous memory (Pss_Anon, /proc/PID/smaps_rollup):
# signed in as Zhang on the messages tab, then with the 10,000-message chat
# with Li open (goal < 40 MB). Each run starts the app afresh on a data folder
# made by bench_app_chat_memory_seed, against the stand-in on its fixed ports
# under an Xvfb of its own. Hold the live-app lock (docs/BUILDING.md) while it
# runs. Usage: bench/app_chat_memory.sh [RUNS, default 5]; APP_BINARY picks
# another build of the app.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
runs="${1:-5}"
work="$(mktemp -d /tmp/app-chat-memory.XXXXXX)"
display=":${APP_MEMORY_DISPLAY:-97}"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
"$build/tools/standin/standin" --data "$work/standin" >/dev/null 2>&1 &
pids+=($!)
for port in 18080 18081; do
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
done
# After the stand-in: the seed signs Zhang in there for the session token the
# app's silent messaging sign-in presents.
"$build/bench/bench_app_chat_memory_seed" --data "$work/app" --api-port 18080 >/dev/null

pss_anon() { awk '/^Pss_Anon:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/smaps_rollup"; }
# Clicks at a point given in the window's own coordinates.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "min %.1f  median %.1f  max %.1f MB\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

: >"$work/list" && : >"$work/chat"
run=0
tries=0
while [ "$run" -lt "$runs" ] && [ "$tries" -lt $((runs * 3)) ]; do
  tries=$((tries + 1))
  "${APP_BINARY:-$build/src/app/creditcircle}" --data "$work/app" >/dev/null 2>&1 &
  app=$!
  window="$(xdotool search --sync --onlyvisible --pid "$app" | head -n1)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Signed in once the member's message store is open (launch hold and the
  # silent sign-in); a run whose sign-in fails is started again.
  signed=
  for _ in $(seq 1 40); do
    if ls -l "/proc/$app/fd" 2>/dev/null | grep -q "/im/"; then signed=1 && break; fi
    sleep 0.5
  done
  if [ -z "$signed" ]; then
    echo "sign-in did not finish; run again"
    kill "$app" && wait "$app" 2>/dev/null || true
    continue
  fi
  sleep 3
  # The messages tab is the first of five at the bottom; its top row is the chat.
  click "$window" $((WIDTH / 10)) $((HEIGHT - 25))
  sleep 2
  list="$(pss_anon "$app")"
  # The stand-in's robot greets Zhang at his first sign-in, so its
  # conversation is the newest: the chat with Li is the second row.
  click "$window" $((WIDTH / 2)) "${APP_MEMORY_ROW_Y:-198}"
  sleep 5
  chat="$(pss_anon "$app")"
  [ -n "${APP_MEMORY_SHOT:-}" ] && "$build/tools/screengrab/screengrab" "$APP_MEMORY_SHOT" >/dev/null 2>&1 || true
  kill "$app" && wait "$app" 2>/dev/null || true
  run=$((run + 1))
  echo "run $run: list $list MB, chat open $chat MB"
  echo "$list" >>"$work/list"
  echo "$chat" >>"$work/chat"
done
echo -n "Pss_Anon, messages tab:  " && summary <"$work/list"
echo -n "Pss_Anon, chat open:     " && summary <"$work/chat"
