#!/usr/bin/env bash
# Counts the instructions (in user space, under callgrind) that the three
# calls a host makes for a tile cost in the steady state: _AC_GetArea,
# _AC_GetImage and _AC_GetImageBody, on one thread, over every tile of a
# document of SIDE x SIDE tiles of 256 bytes (default 200) whose areas and
# tiles were all made by a first pass. Prints the instructions per tile of
# each call and of the three together. A count, unlike a time, does not
# depend on what else the machine is doing.
#   scripts/count-tile-calls.sh [--cold] [SIDE]
#       builds in $BUILD_DIR (default build, $JOBS jobs, default the number
#       of processors); KEEP=FILE keeps callgrind's output there, for
#       callgrind_annotate (--inclusive=yes shows where the counts go).
#   scripts/count-tile-calls.sh --run BIN_DIR PLUGIN [--cold] [SIDE]
#       the same with programs already built (the test suite's smoke run).
# --cold reads a document of SIDE x SIDE tiles of 64 KiB (default 64) and
# copies 64 KiB into the host's buffer after each tile, as the kernel's copy
# of a large tile does, which leaves the level 1 data cache holding none of
# what the calls touched. Callgrind then simulates a 32 KiB level 1 data
# cache (8 ways, 64-byte lines) and a 512 KiB last level, and prints beside
# the instructions the level 1 data misses of each call per tile, reads and
# writes: each is a line the call had to fetch again.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null || { echo "$0: valgrind is needed: apt-get install valgrind" >&2; exit 2; }
bin="" plugin=""
if [ "${1:-}" = "--run" ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --run BIN_DIR PLUGIN [--cold] [SIDE]" >&2; exit 2; }
  bin=$2 plugin=$3
  shift 3
fi
cold=0
if [ "${1:-}" = "--cold" ]; then cold=1; shift; fi
side=${1:-$([ "$cold" = 1 ] && echo 64 || echo 200)}
if [ -z "$bin" ]; then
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
if [ "$cold" = 1 ]; then
  "$bin/make_bench_files" "$folder" 8 "$side" >/dev/null
  document="$folder/large.zyl" mode=(--cold)
  simulation=(--cache-sim=yes --D1=32768,8,64 --LL=524288,8,64)
  kind="tiles of 64 KiB, each followed by a 64 KiB copy"
else
  "$bin/make_bench_files" "$folder" "$side" 8 >/dev/null
  document="$folder/small.zyl" mode=() simulation=()
  kind="tiles of 256 bytes"
fi

out="$folder/callgrind.out"
# Only the counted pass is collected: the open, the warm-up pass and the
# process's start and end are not.
tiles=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect=zyl_count_tile_calls --compress-strings=no \
  "${simulation[@]}" --callgrind-out-file="$out" "$bin/count_tile_calls" "$plugin" "$document" "${mode[@]}" \
  2>"$folder/valgrind.log") ||
  { cat "$folder/valgrind.log" >&2; exit 1; }
if [ -n "${KEEP:-}" ]; then cp "$out" "$KEEP"; fi

# Each call's cost is read from callgrind's own file: the line after a
# "calls=" line holds the inclusive cost of that call, one figure per event
# of the "events:" line (trailing zeros left out), and the names are
# written out in full (--compress-strings=no), so nothing depends on how
# callgrind_annotate groups a function inlined from other files.
awk -v tiles="$tiles" -v side="$side" -v kind="$kind" -v cold="$cold" '
  /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i }
  /^cfn=/ { callee = substr($0, 5) }
  /^calls=/ {
    getline
    ir[callee] += $column["Ir"]
    if (cold) { rmiss[callee] += $column["D1mr"]; wmiss[callee] += $column["D1mw"] }
  }
  /^summary:/ { summary = $2 }
  END {
    if (tiles <= 0 || !("_AC_GetArea" in ir) || !("_AC_GetImage" in ir) || !("_AC_GetImageBody" in ir)) {
      print "count-tile-calls: callgrind counted none of the three calls" > "/dev/stderr"
      exit 1
    }
    if (!("Ir" in column) || (cold && (!("D1mr" in column) || !("D1mw" in column)))) {
      print "count-tile-calls: callgrind recorded none of the events asked for" > "/dev/stderr"
      exit 1
    }
    printf "per tile, steady state, one thread, %d x %d %s (%d tiles)\n", side, side, kind, tiles
    if (cold) printf "  %-18s %12s %13s %14s\n", "", "instructions", "L1 read miss", "L1 write miss"
    else printf "  %-18s %12s\n", "", "instructions"
    split("_AC_GetArea _AC_GetImage _AC_GetImageBody", names, " ")
    for (i = 1; i <= 3; ++i) {
      line(names[i], ir[names[i]], rmiss[names[i]], wmiss[names[i]])
      total += ir[names[i]]; rtotal += rmiss[names[i]]; wtotal += wmiss[names[i]]
    }
    line("the three calls", total, rtotal, wtotal)
    # Cold, the host loop is mostly the copy.
    if (!cold) printf "  %-18s %12.1f\n", "with the host loop", summary / tiles
  }
  function line(name, count, reads, writes) {
    if (cold) printf "  %-18s %12.1f %13.1f %14.1f\n", name, count / tiles, reads / tiles, writes / tiles
    else printf "  %-18s %12.1f\n", name, count / tiles
  }' "$out"
