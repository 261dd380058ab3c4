#!/usr/bin/env bash
# Builds the fuzzers of the circuit reader and of the state file reader (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) and replays their seed corpora. With CI=true it then fuzzes for FUZZ_SECONDS (60) on a scratch copy of
# the corpus, so the tracked seeds never change. Any crash or sanitizer report fails the script;
# on success it prints one line.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build/fuzz}
corpus=fuzz/corpus
seconds=${FUZZ_SECONDS:-60}
fuzzer=$build/fuzz/circuit_reader_fuzz

log=$(mktemp)
scratch=""
cleanup() { rm -rf "$log" ${scratch:+"$scratch"}; }
trap cleanup EXIT

fail() {
    tail -n 60 "$log" >&2
    echo "fuzz: $1" >&2
    exit 1
}

if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DTRAFILANE_FUZZ=ON -DTRAFILANE_WERROR=ON -DTRAFILANE_BUILD_GUI=OFF \
           -DTRAFILANE_BUILD_TESTS=OFF -DTRAFILANE_BUILD_BENCH=OFF &&
       cmake --build "$build" -j "$(nproc)" --target circuit_reader_fuzz state_reader_fuzz; } \
       >"$log" 2>&1; then
    fail "build failed"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
seeds=$(find "$corpus" -type f | wc -l)

if ! "$fuzzer" -runs=0 "$corpus" >"$log" 2>&1; then
    fail "replaying the corpus failed"
fi
state_seeds=$(find fuzz/state-corpus -type f | wc -l)
if ! "$build/fuzz/state_reader_fuzz" -runs=0 fuzz/state-corpus >"$log" 2>&1; then
    fail "replaying the state file corpus failed"
fi
summary="$seeds + $state_seeds corpus files replayed"

if [[ "${CI:-}" == "true" ]]; then
    scratch=$(mktemp -d)
    cp "$corpus"/* "$scratch"/
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$build/" "$scratch" >"$log" 2>&1; then
        fail "fuzzing found a fault; the input is in $build/ (crash-*, leak-*, timeout-* or oom-*)"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    summary+=", then $seconds s of fuzzing (${runs:-?} runs)"
fi
echo "fuzz: $summary, no fault"
