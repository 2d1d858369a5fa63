#!/usr/bin/env bash
# Installs what is missing, builds every target with warnings as errors and runs every test.
# Then the unit and gui tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each fuzz target for a bounded time from its committed seeds. Any sanitizer report,
# fuzzer crash or failed check fails the command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$here/scripts/install-deps.sh" test

stage() {
    echo
    echo "==== $1 ($(date -u +%H:%M:%S))"
}

stage "Build and test"
build="$here/build-test"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVVEL_WERROR=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

# The end-to-end tests drive the real program under Xvfb and gain nothing from a second run
# here; the benchmarks are not tests.
stage "Unit and gui tests under AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="$here/build-test-sanitize"
# Set for the build too: test discovery runs the unit test programs. Writes into the stack
# frame of a function that has returned are caught only when asked for.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$here" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVVEL_WERROR=ON \
    -DQUIVVEL_SANITIZE=ON -DQUIVVEL_BUILD_BENCH=OFF
cmake --build "$sanitize" -j"$jobs"
ctest --test-dir "$sanitize" -L 'unit|gui' --output-on-failure -j"$jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS

stage "Bounded fuzzing"
fuzz="$here/build-test-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIVVEL_FUZZ=ON -DQUIVVEL_FUZZ_SECONDS=20 -DQUIVVEL_BUILD_GUI=OFF -DQUIVVEL_BUILD_BENCH=OFF
cmake --build "$fuzz" -j"$jobs" --target conversions_fuzz canvas_fuzz bmp_fuzz render_fuzz
ctest --test-dir "$fuzz" -L fuzz --output-on-failure -j"$jobs"

stage "All tests passed"
