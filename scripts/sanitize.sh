#!/usr/bin/env bash
# Builds the whole system and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own (build-sanitize),
# then runs every test (about 1,180: the window suites, the real driver and
# the package's programs included) under a private session bus. Any
# sanitizer finding ends the process that made it, so its test fails.
# Heavy: about 110 minutes of test time (23 minutes on 7 jobs) after
# a build of about 25 minutes on 3 jobs, so CI leaves it out. Usage:
# scripts/sanitize.sh [jobs]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$src/build-sanitize}
jobs=${1:-${SANITIZE_JOBS:-$(nproc)}}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" $generator $launcher \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
# Tools run while building (the artwork renderer) are not what is checked.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs"
# A test extracts the package and runs the programs from it.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --target package >/dev/null

# Leaks are looked for as well: what Qt's own libraries keep until exit is
# listed in sanitize-leaks.supp.
# Qt is built without frame pointers: the slow unwinder gives a leak its
# whole stack, which the suppressions need. umockdev's tests preload its
# library ahead of the sanitizer's runtime, which intercepts no allocation.
# What the string checks wrongly blame on a system library is listed in
# sanitize-asan.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=0:strict_string_checks=1:verify_asan_link_order=0:suppressions=$src/scripts/sanitize-asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/scripts/sanitize-leaks.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
unset DISPLAY
cd "$build"
# Each test's time limit is its own, stretched in this build by
# QUILLMERE_TEST_TIME_SCALE (CMakeLists.txt).
exec dbus-run-session -- ctest --output-on-failure -j "$jobs"
