#!/usr/bin/env bash
# Builds the plug-in, writes the sample Zyl document (with its Kbt container
# beside it) into a temporary folder and runs the stand-in host on it,
# printing what a host sees. Exits 0 when the host does: the document opened
# and every request answered success or that the data is not there (a
# property the sample does not hold is shown with its result, not a failure).
#   scripts/run-sample.sh                          plain build into $BUILD_DIR (default: build),
#                                                  $JOBS build jobs (default: the number of processors)
#   scripts/run-sample.sh --run MAKER HOST PLUGIN  the sample run alone, with these programs
set -euo pipefail

run_sample() {
  local maker=$1 host=$2 plugin=$3
  sample_folder=$(mktemp -d "${TMPDIR:-/tmp}/zyl-sample-XXXXXX")
  trap 'rm -rf "$sample_folder"' EXIT
  local document="$sample_folder/sample.zyl"
  "$maker" "$document" >/dev/null
  local status=0
  "$host" "$plugin" "$document" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run-sample: the host stand-in failed on the sample document (exit status $status)" >&2
    exit 1
  fi
}

if [ "${1:-}" = "--run" ]; then
  [ $# -eq 4 ] || { echo "usage: $0 --run MAKER HOST PLUGIN" >&2; exit 2; }
  run_sample "$2" "$3" "$4"
  exit 0
fi

cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja >/dev/null
fi
cmake --build "$dir" -j "$jobs" --target make_sample_zyl NoxlHostStandIn ZylPluginForNoxl >/dev/null
run_sample "$dir/tests/tools/make_sample_zyl" "$dir/NoxlHostStandIn/NoxlHostStandIn" \
  "$dir/ZylPluginForNoxl/libZylPluginForNoxl.so"
