#!/usr/bin/env bash
# The stand-in's memory while many connections ask for one stored file and
# never read: a file of MB megabytes in DATA/im-files, READERS connections
# from BLOCKS address blocks (127.0.<block>.x) each sending
# "GET /im/files/<name>" and reading nothing for HOLD seconds, then closing.
# Prints the resident memory before, its peak while they hold, and after.
#   tools/standin/file-readers-memory.sh [build/tools/standin/standin] [readers] [blocks] [MB] [hold]
set -euo pipefail
standin=${1:-build/tools/standin/standin}
readers=${2:-200}
blocks=${3:-8}
mb=${4:-10}
hold=${5:-10}
dir=$(mktemp -d /tmp/standin-file-readers.XXXXXX)
http=$((30000 + RANDOM % 20000))
ws=$((http + 1))
"$standin" --data "$dir/data" --http-port "$http" --ws-port "$ws" 2>"$dir/stderr" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$http/" && break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || { echo "the stand-in did not start:" >&2; cat "$dir/stderr" >&2; exit 1; }
name=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
head -c "${mb}M" /dev/urandom >"$dir/data/im-files/$name"
status() { grep -E "^$1:" "/proc/$pid/status" | awk '{printf "%.0f MB", $2 / 1024}'; }
echo "file: ${mb} MB; readers: $readers from $blocks blocks, holding ${hold} s"
echo "before: VmRSS $(status VmRSS)"
python3 - "$http" "$name" "$readers" "$blocks" "$hold" "$pid" <<'PY'
import socket, sys, time
port, name, readers, blocks, hold, pid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), sys.argv[6]
def rss():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) // 1024
request = f"GET /im/files/{name} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
socks = []
for i in range(readers):
    s = socket.socket()
    s.bind((f"127.0.{1 + i % blocks}.{1 + i // blocks % 250}", 0))
    s.connect(("127.0.0.1", port))
    s.sendall(request)
    socks.append(s)
peak, begin = 0, time.time()
while time.time() - begin < hold:
    peak = max(peak, rss())
    time.sleep(0.1)
print(f"while held: VmRSS peak {peak} MB, at the end {rss()} MB")
for s in socks:
    s.close()
PY
sleep 2
echo "after they close: VmRSS $(status VmRSS), VmHWM $(status VmHWM)"
