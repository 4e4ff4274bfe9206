#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test once: a test fails on any sanitizer report
# as on a wrong result. Leaks are reported except the system libraries' own
# (tests/sanitizer/lsan.supp, each with its reason); the UI tests switch off one check of
# their own (see cmake/Velquin.cmake).
# Unoptimised with line tables only, the Qt and test headers precompiled and the sources
# compiled in batches of eight (a unity build), which compiles fastest: a report still names
# every function, file and line of its stack. The console that ./scripts/run.sh starts is
# the optimised build in build/, which also holds the benchmarks (bench/); this one lives in
# build-asan/. Each test suite runs in one process, as one CTest test.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
. ./scripts/compiler-cache.sh
build=${VELQUIN_TEST_BUILD_DIR:-build-asan}
# The options hold for the build too: the build lists each program's tests by running it.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/sanitizer/lsan.supp:print_suppressions=0}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS QTWEBENGINE_DISABLE_SANDBOX
linker=""
command -v ld.lld >/dev/null 2>&1 && linker="-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"
# shellcheck disable=SC2086 # an empty linker option is no word
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUIN_SANITIZE=ON \
      -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DVELQUIN_BUILD_BENCH=OFF \
      -DVELQUIN_PCH="${VELQUIN_PCH:-ON}" -DCMAKE_UNITY_BUILD="${VELQUIN_UNITY:-ON}" \
      $linker >/dev/null
cmake --build "$build"
# One test suite per core, at most four at once: the window tests start web engines, whose
# timing suffers beyond that. The tests that start the console hold the lock "console" and
# run one at a time.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
ctest --test-dir "$build" --output-on-failure -j"$jobs"
