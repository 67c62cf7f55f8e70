#!/usr/bin/env bash
# scripts/standin-ports against real stand-in hosts on free ports: free ports
# are started on; hosts on the same folder (however it is spelled) are used;
# hosts on another folder, on another messaging port, or started by another
# scripts/run, and any other program on the port, are refused with their
# process id to stop; a program that answers as the hosts do but names a
# process id that does not hold the port is named as another program, with
# no command to stop anything.
# Usage: standin-ports-check.sh SCRIPTS_STANDIN_PORTS STANDIN_BINARY FAKE_ABOUT_HOST
set -uo pipefail
probe=$1 standin=$2 fake=$3
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Starts hosts on free ports: sets pid, http and ws. $2 runs them through another command.
start() {
  local dir=$1 log
  log=$(mktemp -p "$tmp")
  mkdir -p "$dir"
  if [ $# -gt 1 ]; then
    bash "$2" "$standin" "$dir" 2>"$log" &
  else
    "$standin" --data "$dir" --http-port 0 --ws-port 0 2>"$log" &
  fi
  pids+=($!)
  for _ in $(seq 1 200); do
    if grep -q 'ws://' "$log"; then break; fi
    sleep 0.05
  done
  http=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
  ws=$(sed -n 's|.*ws://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
  pid=$(pgrep -P "$!" -x standin || echo "$!")
  pids+=("$pid")
  [ -n "$http" ] && [ -n "$ws" ] || { echo "hosts did not start: $(cat "$log")" >&2; exit 1; }
}

# Runs the probe: sets out, err and rc.
probe() {
  out=$(bash "$probe" "$@" 2>"$tmp/err") && rc=0 || rc=$?
  err=$(cat "$tmp/err")
}

start "$tmp/a"
a_pid=$pid a_http=$http a_ws=$ws

probe "$a_http" "$a_ws" "$tmp/a"
[ "$rc" = 0 ] && [ "$out" = "use $a_pid" ] || fail "same folder: rc=$rc out=$out err=$err"

probe "$a_http" "$a_ws" "$tmp/b/../a/"
[ "$rc" = 0 ] && [ "$out" = "use $a_pid" ] || fail "same folder spelled otherwise: rc=$rc out=$out err=$err"

probe "$a_http" "$a_ws" "$tmp/b"
[ "$rc" != 0 ] && [ -z "$out" ] && [[ $err == *"$tmp/a"* && $err == *"kill $a_pid"* ]] ||
  fail "another folder: rc=$rc out=$out err=$err"

start "$tmp/c"
c_ws=$ws
probe "$a_http" "$c_ws" "$tmp/a"
[ "$rc" != 0 ] && [[ $err == *"不在端口 $c_ws"* && $err == *"kill $a_pid"* ]] ||
  fail "another messaging port: rc=$rc out=$out err=$err"

# The messaging port answers HTTP, but not as the stand-in.
probe "$a_ws" "$c_ws" "$tmp/a"
[ "$rc" != 0 ] && [[ $err == *"端口 $a_ws 已被其他程序占用"* ]] || fail "another program: rc=$rc out=$out err=$err"

# A program that answers as the hosts do, naming a process id that is no
# number, or the id of real hosts elsewhere (on the same folder and with the
# right messaging port): it is no host of ours and nothing is to be killed.
fake_case() {
  local what=$1 body=$2 log port
  log=$(mktemp -p "$tmp")
  "$fake" "$body" >"$log" &
  pids+=($!)
  for _ in $(seq 1 200); do
    port=$(head -n 1 "$log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { fail "$what: the fake did not start"; return; }
  probe "$port" "$a_ws" "$tmp/a"
  [ "$rc" != 0 ] && [ -z "$out" ] && [[ $err == *"端口 $port 已被其他程序占用"* && $err != *kill* ]] ||
    fail "$what: rc=$rc out=$out err=$err"
}
fake_case "a command for a process id" \
  '{"standin":true,"data":"'"$tmp/a"'","httpPort":1,"wsPort":'"$a_ws"',"pid":"1; rm -rf ~"}'
fake_case "another process's id" \
  '{"standin":true,"data":"'"$tmp/a"'","httpPort":1,"wsPort":'"$a_ws"',"pid":'"$a_pid"'}'
fake_case "another folder and another process's id" \
  '{"standin":true,"data":"'"$tmp/elsewhere"'","httpPort":1,"wsPort":'"$a_ws"',"pid":'"$a_pid"'}'

# Hosts a scripts/run started stop with it.
mkdir -p "$tmp/other/scripts"
cat >"$tmp/other/scripts/run" <<'EOF'
"$1" --data "$2" --http-port 0 --ws-port 0 &
wait
EOF
start "$tmp/d" "$tmp/other/scripts/run"
probe "$http" "$ws" "$tmp/d"
[ "$rc" != 0 ] && [[ $err == *"另一次 scripts/run"* ]] || fail "started by scripts/run: rc=$rc out=$out err=$err"

# Free ports once the hosts are gone.
kill "$a_pid"
wait "$a_pid" 2>/dev/null
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$a_http") 2>/dev/null || break
  sleep 0.05
done
probe "$a_http" "$a_ws" "$tmp/a"
[ "$rc" = 0 ] && [ "$out" = start ] || fail "free ports: rc=$rc out=$out err=$err"

[ "$failures" = 0 ] && echo "all cases passed"
exit "$failures"
