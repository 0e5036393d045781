#!/usr/bin/env bash
# Counts the instructions (in user space, under callgrind) that the three
# calls a host makes for a tile cost in the steady state: _AC_GetArea,
# _AC_GetImage and _AC_GetImageBody, on one thread, over every tile of a
# document of SIDE x SIDE tiles of 256 bytes (default 200) whose areas and
# tiles were all made by a first pass. Prints the instructions per tile of
# each call and of the three together. A count, unlike a time, does not
# depend on what else the machine is doing.
#   scripts/count-tile-calls.sh [SIDE]
#       builds in $BUILD_DIR (default build, $JOBS jobs, default the number
#       of processors); KEEP=FILE keeps callgrind's output there, for
#       callgrind_annotate (--inclusive=yes shows where the counts go).
#   scripts/count-tile-calls.sh --run BIN_DIR PLUGIN [SIDE]
#       the same with programs already built (the test suite's smoke run).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null || { echo "$0: valgrind is needed: apt-get install valgrind" >&2; exit 2; }
if [ "${1:-}" = "--run" ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --run BIN_DIR PLUGIN [SIDE]" >&2; exit 2; }
  bin=$2 plugin=$3
  shift 3
  side=${1:-200}
else
  side=${1:-200}
  build=${BUILD_DIR:-build}
  cd "$root"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
  fi
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target make_bench_files count_tile_calls ZylPluginForNoxl >/dev/null
  bin="$build/benchmarks" plugin="$build/ZylPluginForNoxl/libZylPluginForNoxl.so"
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/zyl-count-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$bin/make_bench_files" "$folder" "$side" 8 >/dev/null

out="$folder/callgrind.out"
# Only the counted pass is collected: the open, the warm-up pass and the
# process's start and end are not.
tiles=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect=zyl_count_tile_calls --compress-strings=no \
  --callgrind-out-file="$out" "$bin/count_tile_calls" "$plugin" "$folder/small.zyl" 2>"$folder/valgrind.log") ||
  { cat "$folder/valgrind.log" >&2; exit 1; }
if [ -n "${KEEP:-}" ]; then cp "$out" "$KEEP"; fi

# Each call's cost is read from callgrind's own file: the line after a
# "calls=" line holds the inclusive count of that call, and the names are
# written out in full (--compress-strings=no), so nothing depends on how
# callgrind_annotate groups a function inlined from other files.
awk -v tiles="$tiles" -v side="$side" '
  /^cfn=/ { callee = substr($0, 5) }
  /^calls=/ { getline; ir[callee] += $2 }
  /^summary:/ { summary = $2 }
  END {
    if (tiles <= 0 || !("_AC_GetArea" in ir) || !("_AC_GetImage" in ir) || !("_AC_GetImageBody" in ir)) {
      print "count-tile-calls: callgrind counted none of the three calls" > "/dev/stderr"
      exit 1
    }
    printf "instructions per tile, steady state, one thread, %d x %d tiles of 256 bytes (%d tiles)\n", side, side, tiles
    total = 0
    split("_AC_GetArea _AC_GetImage _AC_GetImageBody", names, " ")
    for (i = 1; i <= 3; ++i) {
      printf "  %-18s %7.1f\n", names[i], ir[names[i]] / tiles
      total += ir[names[i]]
    }
    printf "  %-18s %7.1f\n", "the three calls", total / tiles
    printf "  %-18s %7.1f\n", "with the host loop", summary / tiles
  }' "$out"
