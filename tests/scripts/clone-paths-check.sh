#!/usr/bin/env bash
# scripts/check-clone-paths on compile commands of its own, written as CMake
# writes them for Ninja (in a folder whose name holds a space): a definition
# that names the clone's build folder in a unity file fails the check, which
# names the unit and its sources; the allowed one-line file, a path from the
# program's folder and the options ccache makes relative or leaves out pass;
# with the build folder outside the source root, its include folder and
# input file (which ccache does not make relative) are named too.
# Usage: clone-paths-check.sh SCRIPTS_FOLDER
set -uo pipefail
check=$(cd "$1" && pwd)/check-clone-paths
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# One entry of compile_commands.json: the shell command JSON-escaped.
entry() {
  local dir=$1 command=$2 file=$3
  command=${command//\\/\\\\}
  command=${command//\"/\\\"}
  printf '{\n  "directory": "%s",\n  "command": "%s",\n  "file": "%s"\n},\n' "$dir" "$command" "$file"
}
write() {
  local build=$1
  shift
  { echo '['; printf '%s' "$@" | sed '$ s/^},$/}/'; echo ']'; } >"$build/compile_commands.json"
}

root="$tmp/a clone"
build="$root/build"
unity="$build/tests/x/CMakeFiles/test_x.dir/Unity/unity_0_cxx.cxx"
mkdir -p "$(dirname "$unity")" "$root/src"
printf '#include "%s"\n' "$root/tests/x/HelperTest.cpp" "$root/tests/x/OtherTest.cpp" >"$unity"
cc='/usr/bin/c++'
helper=$(entry "$build" "$cc \"-DHELPER=\\\"$build/tools/helper\\\"\" \"-I$root/src\" -O0 -o tests/x/unity_0.o -c \"$unity\"" "$unity")
allowed=$(entry "$build" "$cc \"-DAPP_SOURCE_ROOT=\\\"$root\\\"\" -o SourceRoot.o -c \"$root/tests/support/SourceRoot.cpp\"" \
  "$root/tests/support/SourceRoot.cpp")
relative=$(entry "$build" "$cc \"-DHELPER=\\\"../../tools/helper\\\"\" -o rel.o -c \"$root/src/rel.cpp\"" "$root/src/rel.cpp")
options=$(entry "$build" "$cc \"-I$root/src\" -isystem \"$build/gen\" -iquote \"$root/q\" -include \"$root/src/pre.h\" \"-fmacro-prefix-map=$root/=\" -MD -MT plain.o -MF \"$build/plain.o.d\" -o \"$build/plain.o\" -c \"$root/src/plain.cpp\"" \
  "$root/src/plain.cpp")

write "$build" "$helper" "$allowed" "$relative" "$options"
bash "$check" "$build" "$root" >/dev/null 2>"$tmp/said" && fail "a definition naming the build folder passed"
grep -qF "build/tests/x/CMakeFiles/test_x.dir/Unity/unity_0_cxx.cxx (tests/x/HelperTest.cpp tests/x/OtherTest.cpp ) names the clone's folder: -DHELPER=\"$build/tools/helper\"" "$tmp/said" ||
  fail "the unit, its sources and the definition were not named: $(cat "$tmp/said")"
grep -q "check-clone-paths: 1 unit(s)" "$tmp/said" || fail "more than the one unit was named: $(cat "$tmp/said")"

# Mended: the helper named from the program's folder.
write "$build" "$relative" "$allowed" "$options"
bash "$check" "$build" "$root" >/dev/null 2>"$tmp/said" || fail "the mended commands failed: $(cat "$tmp/said")"

# A build folder outside the source root: ccache makes nothing under it relative.
out="$tmp/out"
mkdir -p "$out"
outside=$(entry "$out" "$cc -I$out/generated \"-I$root/src\" -o o.o -c $out/gen.cpp" "$out/gen.cpp")
write "$out" "$outside" "$options"
bash "$check" "$out" "$root" >/dev/null 2>"$tmp/said" && fail "an include folder outside the source root passed"
grep -qF -- "names the clone's folder: -I$out/generated -c $out/gen.cpp" "$tmp/said" ||
  fail "the include folder and the input outside the source root were not named: $(cat "$tmp/said")"

rm "$out/compile_commands.json"
bash "$check" "$out" "$root" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a build folder without compile commands did not fail as unusable"

[ "$failures" -eq 0 ] && echo "clone-paths-check: all passed"
exit $((failures > 0))
