#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined
# behaviour sanitizers in a build folder of their own, and runs each for a
# bounded number of inputs (FUZZ_RUNS, default 20000).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
runs=${FUZZ_RUNS:-20000}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=(fuzz_report_entry fuzz_commands fuzz_remote_store fuzz_tablet_reports fuzz_pen_decoding
  fuzz_report_descriptor fuzz_edid_name fuzz_desktop_entry fuzz_property_list fuzz_settings_xml fuzz_key_strings)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (apt-get install clang)" >&2
  exit 1
fi

sanitize="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$src" -B "$build" $generator \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
fi
# The build runs tools of its own (the artwork renderer) built with the same
# sanitizers; what Qt's platform plugin keeps until exit is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$work/$name"
  # The checked-in seeds start the corpus; what the run finds stays in the
  # temporary copy, so the source tree is never written.
  cp "$src/fuzz/corpus/$name/"* "$work/$name/" 2>/dev/null || true
  echo "== $t: $runs inputs"
  # Leaks are not looked for (see ASAN_OPTIONS); without -detect_leaks=0
  # libFuzzer would still run again every input that left more allocated
  # than it found (a target's caches growing), only to find the check off.
  "$build/fuzz/$t" -runs="$runs" -max_len=1024 -timeout=10 -print_final_stats=1 -detect_leaks=0 \
    -artifact_prefix="$work/$name-" "$work/$name" 2>"$work/$name.log" || {
    tail -60 "$work/$name.log" >&2
    echo "fuzz: $t failed" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|Done" "$work/$name.log" | tail -2
done
echo "fuzz: every target ran clean"
