#!/usr/bin/env bash
# Installs what is missing, builds every target with warnings as errors and runs every test.
# Then the unit and gui tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded code under ThreadSanitizer, and each fuzz target for a bounded time from its
# committed seeds. Any sanitizer report, fuzzer crash or failed check fails the command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

"$here/scripts/install-deps.sh" test

stage() {
    echo
    echo "==== $1 ($(date -u +%H:%M:%S))"
}

# Each stage is a preset of CMakePresets.json (configure, build and test alike), so a developer
# can run any one of them alone: cmake --preset X && cmake --build --preset X && ctest --preset X
stage "Build and test"
cmake --preset test
cmake --build --preset test -j"$jobs"
ctest --preset test -j"$jobs"

# The end-to-end tests drive the real program under Xvfb and gain nothing from a second run
# here; the benchmarks are not tests. The preset sets ASAN_OPTIONS and UBSAN_OPTIONS for the
# build too (test discovery runs the unit test programs); writes into the stack frame of a
# function that has returned are caught only when asked for.
stage "Unit and gui tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

# The threads: the PNG writer's parallel compression, the trajectories of a density picture,
# the frames of an animation.
stage "Threaded code under ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

stage "Bounded fuzzing"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"

stage "All tests passed"
