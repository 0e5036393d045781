#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds each from the fixture writer and runs it
# for a bounded time. Any finding (crash, sanitizer report, leak, timeout,
# memory limit) fails the script and leaves the input under the artifacts
# folder. The memory limits are far below what an input of the longest
# length could make a reader take if its claims were believed, and far above
# what reading it soundly takes: an input that makes the readers take
# memory out of all proportion to its size is a finding.
#   scripts/fuzz.sh [SECONDS_PER_TARGET=60] [BUILD_DIR=build-fuzz]
# $JOBS build jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${2:-build-fuzz}
jobs=${JOBS:-$(nproc)}
memory=(-rss_limit_mb=256 -malloc_limit_mb=256)
# The sanitizer keeps freed memory aside; that must not count as the input's.
asan_memory=quarantine_size_mb=16
# Every target with its longest input (the walking ones read the sample
# document down to its tiles; its native container holds three 64 KiB tiles,
# its container in TIFF form five tiles of 256 bytes) and the dictionary of
# those that read documents.
targets=(zyl_document zyl_walk_document zyl_walk_container zyl_walk_tiff_container kbt_native)
declare -A max_len=([zyl_document]=65536 [zyl_walk_document]=65536 [zyl_walk_container]=262144
                    [zyl_walk_tiff_container]=16384 [kbt_native]=4096)
declare -A dict=([zyl_document]=tests/fuzz/zyl_document.dict [zyl_walk_document]=tests/fuzz/zyl_document.dict)

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYL_FUZZ=ON -DZYL_SANITIZE=ON \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$dir" -j "$jobs" --target zyl_fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}")

# The targets' scratch files (and temporary folders) go into one folder of
# this run, removed however the run ends: a finding aborts a target before
# its own cleanup runs.
scratch_base=/dev/shm
[[ -w $scratch_base ]] || scratch_base=/tmp
ZYL_FUZZ_SCRATCH=$(mktemp -d "$scratch_base/zyl-fuzz-run.XXXXXX")
export ZYL_FUZZ_SCRATCH TMPDIR=$ZYL_FUZZ_SCRATCH
trap 'rm -rf "$ZYL_FUZZ_SCRATCH"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}:$asan_memory
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in "${targets[@]}"; do
  corpus="$dir/fuzz/corpus/$target"
  artifacts="$dir/fuzz/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  # The native container target writes its own seeds, from the container
  # writer, into the folder that ZYL_FUZZ_SEED_DIR names; the others take
  # theirs from the fixture writer.
  [[ $target == kbt_native ]] || "$dir/tests/fuzz/zyl_fuzz_seeds" "$target" "$corpus"
  options=(-max_total_time="$seconds" "${memory[@]}" -max_len="${max_len[$target]}" -timeout=10
           -artifact_prefix="$artifacts" -print_final_stats=1)
  [[ -z ${dict[$target]:-} ]] || options+=(-dict="${dict[$target]}")
  echo "fuzzing $target for ${seconds}s"
  ZYL_FUZZ_SEED_DIR="$corpus" "$dir/tests/fuzz/fuzz_$target" "${options[@]}" "$corpus" 2>"$dir/fuzz/$target.log" \
    || { tail -n 60 "$dir/fuzz/$target.log"; exit 1; }
  tail -n 12 "$dir/fuzz/$target.log"
done
