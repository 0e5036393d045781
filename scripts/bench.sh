#!/usr/bin/env bash
# Writes the benchmark documents and prints, side by side, the plug-in's
# figures and those of pread and libtiff on the same tiles, as ratios with
# the goal beside each: time to the first tile, resident bytes per record
# (after the first tile, and added by reading every tile once), time per
# tile, thread scaling (of eight documents against pread's own on eight
# descriptors, in the same run), the bits in use of a channel measured from
# every tile (against reading the container's tile bytes with 1 MiB preads
# and scanning them), the resident bytes that measurement adds, the longest
# tile request of another thread meanwhile, and a tile request among 256
# channels of a cell by where the channel's record is stored there.
#   scripts/bench.sh [--once] [SIDE [LARGE_SIDE]]
#       builds the benchmarks in $BUILD_DIR (default build, $JOBS jobs,
#       default the number of processors) and runs them on a document of SIDE x SIDE tiles of 256
#       bytes (default 1000, a million records), one of LARGE_SIDE x
#       LARGE_SIDE tiles of 64 KiB (default 64, or SIDE x 64 / 1000 and at
#       least 8 when SIDE is given) and one of 16 x 16 cells of 256 channels
#       each; a smaller SIDE makes a quick run.
#   scripts/bench.sh --run BIN_DIR PLUGIN [--once] [SIDE [LARGE_SIDE]]
#       the same with programs already built (the test suite's smoke run).
# --once runs each benchmark once (a smoke run: its figures mean nothing);
# otherwise each is repeated $REPETITIONS times (default 3) and the median
# is shown. The files go to a temporary folder under $TMPDIR and are
# removed at the end. Nothing here asserts a time; the exit status is 0 when
# every reader handed out the tiles that were written. Times swing with what
# else the machine does; scripts/count-tile-calls.sh counts the instructions
# of a tile's calls instead, which do not.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin="" plugin=""
if [ "${1:-}" = "--run" ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --run BIN_DIR PLUGIN [--once] [SIDE [LARGE_SIDE]]" >&2; exit 2; }
  bin=$2 plugin=$3
  shift 3
fi
once=0
if [ "${1:-}" = "--once" ]; then once=1; shift; fi
side=${1:-1000}
if [ $# -ge 2 ]; then
  large=$2
elif [ $# -ge 1 ]; then
  large=$((side * 64 / 1000 > 8 ? side * 64 / 1000 : 8))
else
  large=64
fi

if [ -z "$bin" ]; then
  build=${BUILD_DIR:-build}
  cd "$root"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
  fi
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target benchmarks >/dev/null
  bin="$build/benchmarks" plugin="$build/ZylPluginForNoxl/libZylPluginForNoxl.so"
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/zyl-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT

"$bin/make_bench_files" "$folder" "$side" "$large"

runs=$([ "$once" = 1 ] && echo 1 || echo "${REPETITIONS:-3}")
if [ "$once" = 1 ]; then
  flags=(--benchmark_min_time=0)
else
  # Repetitions of every benchmark are interleaved in a random order, so a
  # machine whose speed drifts during the run moves the plug-in and the
  # pread and libtiff it is compared with alike.
  flags=(--benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true
         --benchmark_report_aggregates_only=true)
fi

# One fresh process per measurement, COUNT times; sets "median" to the
# median of each figure the driver prints (seconds, resident bytes added,
# tiles, resident bytes of the process).
fresh() {
  local count=$1 lines="" line col i
  shift
  for ((i = 0; i < count; ++i)); do
    line=$("$bin/bench_fresh" "$@")
    lines+="$line"$'\n'
  done
  median=""
  for col in 1 2 3 4; do
    median+="$(printf '%s' "$lines" | awk -v c="$col" '{ print $c }' | sort -g | sed -n "$(((count + 1) / 2))p") "
  done
}
fresh "$runs" first "$plugin" "$folder/small.zyl"
read -r first_seconds first_delta first_tiles _ <<<"$median"
fresh "$runs" all "$plugin" "$folder/small.zyl"
read -r _ all_delta all_tiles _ <<<"$median"
fresh "$runs" libtiff "$folder/small.tif"
read -r tiff_seconds _ _ tiff_process <<<"$median"
fresh "$runs" bits "$plugin" "$folder/small.zyl"
read -r bits_seconds bits_delta bits_records _ <<<"$median"
fresh "$runs" floor "$folder" "$side"
read -r floor_seconds _ _ _ <<<"$median"
fresh "$runs" wait "$plugin" "$folder/small.zyl"
read -r wait_seconds wait_measured wait_requests _ <<<"$median"

status=0
"$bin/bench_tiles" "$plugin" "$folder" "$side" "$large" "$folder/figures" "${flags[@]}" || status=$?

echo
echo "Zyl plug-in against pread and libtiff: $((side * side)) tiles of 256 B, $((large * large)) tiles of 64 KiB" \
  "($([ "$once" = 1 ] && echo "one run each, a smoke run" || echo "median of $runs runs"))"
awk -F '\t' -v first_seconds="$first_seconds" -v first_delta="$first_delta" -v first_tiles="$first_tiles" \
  -v every_delta="$all_delta" -v every_tiles="$all_tiles" -v tiff_seconds="$tiff_seconds" \
  -v tiff_process="$tiff_process" -v bits_seconds="$bits_seconds" -v bits_delta="$bits_delta" \
  -v bits_records="$bits_records" -v floor_seconds="$floor_seconds" -v wait_seconds="$wait_seconds" \
  -v wait_measured="$wait_measured" -v wait_requests="$wait_requests" -v threads=8 '
  { seconds[$1 ":" $2] = $3; tiles[$1 ":" $2] = $4 }
  function has(key) { return (key in seconds) && seconds[key] > 0 && tiles[key] > 0 }
  function per_tile(key) { return seconds[key] / tiles[key] }
  function duration(s) {
    if (s >= 1) return sprintf("%.2f s", s)
    if (s >= 1e-3) return sprintf("%.2f ms", s * 1e3)
    if (s >= 1e-6) return sprintf("%.2f us", s * 1e6)
    return sprintf("%.0f ns", s * 1e9)
  }
  function row(figure, plugin, others, ratio, goal, met) {
    printf "%-59s %-22s %-46s %-30s %-26s %s\n", figure, plugin, others, ratio, goal, met
    if (met == "n/a") missing = 1
  }
  function at_most(value, goal) { return value <= goal ? "yes" : "no" }
  function at_least(value, goal) { return value >= goal ? "yes" : "no" }
  function first_tile(  figure, p, l) {
    figure = "open + first tile of level 0, " first_tiles " records"
    if (first_seconds <= 0 || tiff_seconds <= 0) row(figure, "n/a", "", "", "", "n/a")
    else row(figure, duration(first_seconds), "libtiff " duration(tiff_seconds),
             sprintf("%.2f x libtiff", first_seconds / tiff_seconds), "<= 3 x libtiff",
             at_most(first_seconds / tiff_seconds, 3))
    # The same steps repeated in one process, which reuses the memory of the
    # document closed before: no goal.
    p = "first_tile/plugin/small:1"; l = "first_tile/libtiff/small:1"
    figure = "  the same, repeated in one process"
    if (!has(p) || !has(l)) return row(figure, "n/a", "", "", "", "n/a")
    row(figure, duration(seconds[p]), "libtiff " duration(seconds[l]),
        sprintf("%.2f x libtiff", seconds[p] / seconds[l]), "-", "-")
  }
  function resident(figure, delta, count, others, goal,  b) {
    if (count <= 0) return row(figure, "n/a", "", "", "", "n/a")
    b = delta / count
    row(figure, sprintf("%.0f B per record", b), others, "-", "<= " goal " B per record", at_most(b, goal))
  }
  # What the objects of a read-through cost: the resident bytes of reading
  # every tile once beyond those of the open and first tile, each the median
  # of its fresh processes.
  function added_by_reading(  figure, b, f) {
    figure = "resident bytes per record added by reading every tile once"
    if (every_tiles <= 0 || first_tiles <= 0) return row(figure, "n/a", "", "", "", "n/a")
    f = first_delta / first_tiles
    b = every_delta / every_tiles - f
    row(figure, sprintf("%.0f B per record", b), sprintf("after open + first tile %.0f B per record", f), "-",
        "<= 64 B per record", at_most(b, 64))
  }
  function all_tiles(kind, label, goal,  p, r, l) {
    p = "all_tiles/plugin/" kind ":1"; r = "all_tiles/pread/" kind ":1"; l = "all_tiles/libtiff/" kind ":1"
    if (!has(p) || !has(r) || !has(l)) return row("all tiles of level 0, " label, "n/a", "", "", "", "n/a")
    row("all tiles of level 0, " label, duration(per_tile(p)) " per tile",
        sprintf("pread %s, libtiff %s (%.2f x pread)", duration(per_tile(r)), duration(per_tile(l)), per_tile(l) / per_tile(r)),
        sprintf("%.2f x pread, %.2f x libtiff", per_tile(p) / per_tile(r), per_tile(p) / per_tile(l)),
        "<= " goal " x pread", at_most(per_tile(p) / per_tile(r), goal))
  }
  # Tiles per second on n threads over tiles per second on one.
  function speedup(name) { return per_tile(name ":1") / per_tile(name ":" threads) }
  function scaling(name, label, goal,  s) {
    if (!has(name ":1") || !has(name ":" threads)) return row(label, "n/a", "", "", "", "n/a")
    s = speedup(name)
    row(label, duration(per_tile(name ":" threads)) " per tile", "one thread " duration(per_tile(name ":1")) " per tile",
        sprintf("%.2f x one thread", s), ">= " goal " x one thread", at_least(s, goal))
  }
  # The same against the scaling of a reference measured beside it in the
  # same run (pread on as many descriptors): how far the machine itself lets
  # reads scale is no goal a reader can beat, and it differs from machine
  # to machine.
  function relative_scaling(name, reference, label, goal,  s, r) {
    if (!has(name ":1") || !has(name ":" threads) || !has(reference ":1") || !has(reference ":" threads))
      return row(label, "n/a", "", "", "", "n/a")
    s = speedup(name); r = speedup(reference)
    row(label, sprintf("%.2f x one thread", s), sprintf("pread %.2f x one thread", r),
        sprintf("%.2f x pread'"'"'s scaling", s / r), ">= " goal " x pread'"'"'s scaling", at_least(s / r, goal))
  }
  # The bits in use of channel "0", measured from every tile of level 0,
  # against reading and scanning the same bytes with 1 MiB preads.
  function bits_in_use(  figure) {
    figure = "bits in use (ChannelInfo), " bits_records " records"
    if (bits_seconds <= 0 || floor_seconds <= 0) return row(figure, "n/a", "", "", "", "n/a")
    row(figure, duration(bits_seconds), "1 MiB pread + scan " duration(floor_seconds),
        sprintf("%.2f x the floor", bits_seconds / floor_seconds), "<= 2 x the floor",
        at_most(bits_seconds / floor_seconds, 2))
  }
  # The longest tile request of another thread that overlapped the
  # measurement, against the measurement.
  function waiting(  figure, r) {
    figure = "  another thread'"'"'s tile request meanwhile"
    if (wait_seconds <= 0 || wait_measured <= 0 || wait_requests <= 0) return row(figure, "n/a", "", "", "", "n/a")
    r = wait_seconds / wait_measured
    row(figure, duration(wait_seconds) " longest",
        sprintf("%d requests in a measurement of %s", wait_requests, duration(wait_measured)),
        sprintf("%.3f x the measurement", r), "<= 0.1 x the measurement", at_most(r, 0.1))
  }
  # _AC_GetImage of the channel whose record is stored first at each cell
  # (met last by a walk over the cell) against the one stored last.
  function lookup(  first, last, r) {
    first = "lookup/plugin/first_stored:1"; last = "lookup/plugin/last_stored:1"
    if (!has(first) || !has(last)) return row("tile request, 256 channels a cell", "n/a", "", "", "", "n/a")
    r = per_tile(first) / per_tile(last)
    row("tile request, 256 channels a cell", duration(per_tile(first)) " stored first",
        "stored last " duration(per_tile(last)), sprintf("%.2f x stored last", r), "<= 1.5 x stored last",
        at_most(r, 1.5))
  }
  END {
    row("figure", "plug-in", "pread / libtiff", "ratio", "goal", "met")
    first_tile()
    resident("resident memory after open + first tile", first_delta, first_tiles,
             sprintf("libtiff %.1f MB whole process", tiff_process / 1048576), 64)
    added_by_reading()
    resident("resident memory after reading every tile once", every_delta, every_tiles, "-", 256)
    all_tiles("large", "64 KiB tiles", 1.05)
    all_tiles("small", "256-byte tiles", 1.3)
    scaling("one_document/plugin/large", "one document, " threads " threads, 64 KiB tiles", 4)
    relative_scaling("own_documents/plugin/large", "own_documents/pread/large",
                     threads " documents on " threads " threads, 64 KiB tiles", 0.9)
    bits_in_use()
    resident("  resident memory the measurement adds", bits_delta, bits_records, "-", 8)
    waiting()
    lookup()
    exit missing
  }' "$folder/figures" || status=1
exit "$status"
