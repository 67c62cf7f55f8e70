#!/usr/bin/env bash
# scripts/keep-warnings and scripts/warnings on a small build of their own,
# its compiles launched as the project's are: a source that warns fails the
# check, which names it, also when a later build did not compile it again;
# mended, it passes; moc's generated code is left out; an object the build no
# longer makes is not looked at; and with ccache, a hit in a fresh folder (a
# fresh clone) brings its warning back, so CI fails on it from the cache.
# Usage: warnings-check.sh SCRIPTS_FOLDER CXX_COMPILER [CCACHE]
set -uo pipefail
scripts=$(cd "$1" && pwd) cxx=$2 ccache=${3:-}
[ -x "$ccache" ] || ccache=
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$tmp/src"
warns='int answer() { int unused = 0; return 42; }'
printf '%s\n' "$warns" >"$tmp/src/answer.cpp"
printf 'int other() { return 1; }\n' >"$tmp/src/other.cpp"
printf 'int moc() { int spare = 0; return 0; }\n' >"$tmp/src/moc.cpp"
# A build folder as CMake writes one for Ninja: the launcher, then the compiler.
folder() {
  local dir=$1 launcher=("bash" "$scripts/keep-warnings")
  [ -n "$ccache" ] && launcher+=("$ccache")
  mkdir -p "$dir"
  {
    echo "rule cxx"
    echo "  command = ${launcher[*]} $cxx -Wall -Wextra -c \$in -o \$out"
    echo "build obj/answer.cpp.o: cxx $tmp/src/answer.cpp"
    echo "build obj/other.cpp.o: cxx $tmp/src/other.cpp"
    echo "build t_autogen/mocs_compilation.cpp.o: cxx $tmp/src/moc.cpp"
  } >"$dir/build.ninja"
}
build() { ninja -C "$1" >"$tmp/ninja.out" 2>&1 || fail "the build of $1 failed: $(cat "$tmp/ninja.out")"; }
check() { bash "$scripts/warnings" "$1" 2>"$tmp/said"; }

export CCACHE_DIR="$tmp/cache"
folder "$tmp/a"
build "$tmp/a"
grep -q "answer.cpp:1:.*warning: unused variable" "$tmp/ninja.out" || fail "the build did not pass on the warning"
check "$tmp/a" && fail "a warning passed the check"
grep -q "answer.cpp:1:.*unused" "$tmp/said" || fail "the check did not name the source: $(cat "$tmp/said")"
grep -q "moc.cpp" "$tmp/said" && fail "moc's code was looked at"
# Nothing to compile again: the kept warning still fails the check.
build "$tmp/a"
check "$tmp/a" && fail "a warning of an object not compiled again passed"

if [ -n "$ccache" ]; then
  # A fresh folder of the same sources: every compile is a cache hit.
  folder "$tmp/b"
  "$ccache" -z >/dev/null
  build "$tmp/b"
  "$ccache" --print-stats | grep -q '^direct_cache_hit\s*[1-9]\|^preprocessed_cache_hit\s*[1-9]' || fail "no cache hit in the fresh folder"
  check "$tmp/b" && fail "the warning replayed from the cache passed"
fi

# Mended: the record goes, and the check passes beside moc's warning.
printf 'int answer() { return 42; }\n' >"$tmp/src/answer.cpp"
build "$tmp/a"
check "$tmp/a" || fail "a mended build failed the check: $(cat "$tmp/said")"
[ -e "$tmp/a/obj/answer.cpp.o.warnings" ] && fail "the mended object kept its record"

# A source removed from the build leaves its object and record behind; the
# check looks only at what the build makes.
printf '%s\n' "$warns" >"$tmp/src/answer.cpp"
build "$tmp/a"
sed -i '/answer.cpp.o:/d' "$tmp/a/build.ninja"
check "$tmp/a" || fail "the record of an object no longer built failed the check"

[ "$failures" -eq 0 ] && echo "warnings-check: all passed"
exit $((failures > 0))
