#!/usr/bin/env bash
# Peak memory (VmHWM) of the stand-in while 24 clients post 60 MB each to
# "/im/upload/<32 hex>" without a ticket, and what it still holds after.
#   tools/standin/upload-memory.sh [build/tools/standin/standin] [posts] [MB]
set -euo pipefail
standin=${1:-build/tools/standin/standin}
posts=${2:-24}
mb=${3:-60}
dir=$(mktemp -d /tmp/standin-upload-memory.XXXXXX)
http=$((30000 + RANDOM % 20000))
ws=$((http + 1))
"$standin" --data "$dir/data" --http-port "$http" --ws-port "$ws" 2>"$dir/stderr" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$http/" && break
  sleep 0.1
done
head -c "${mb}M" /dev/zero >"$dir/body"
status() { grep -E "^$1:" "/proc/$pid/status" | awk '{print $2 / 1024 " MB"}'; }
echo "before: VmRSS $(status VmRSS), VmHWM $(status VmHWM)"
start=$(date +%s.%N)
for i in $(seq "$posts"); do
  # No "Expect: 100-continue": the body follows the headers at once, as an attacker sends it.
  curl -s -o /dev/null -w '%{http_code}\n' -H 'Expect:' -H 'Content-Type: application/octet-stream' \
    --data-binary @"$dir/body" "http://127.0.0.1:$http/im/upload/$(printf '%032x' "$i")" || true &
done >"$dir/codes"
wait $(jobs -p | grep -v "^$pid\$") 2>/dev/null || true
end=$(date +%s.%N)
sleep 1
echo "answers: $(sort "$dir/codes" | uniq -c | tr '\n' ' ')"
echo "took: $(echo "$end - $start" | bc) s"
echo "after:  VmRSS $(status VmRSS), VmHWM $(status VmHWM)"
