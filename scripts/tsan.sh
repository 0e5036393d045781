#!/bin/sh
# Builds the project with ThreadSanitizer and runs the threaded tests: those
# that start threads, which their test folders give the label "threads".
# $JOBS build and test jobs (default: the number of processors).
#   scripts/tsan.sh [BUILD_DIR=build-tsan]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-tsan"}
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZYL_TSAN=ON
cmake --build "$build" -j "$jobs"
# Address-space layout: TSan needs the shadow ranges it expects.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L threads
