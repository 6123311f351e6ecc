#!/usr/bin/env bash
# Builds and runs every test: normally, under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded suites (label "threads") under ThreadSanitizer, then runs the fuzz targets
# for a minute each. Any failure fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
mkdir -p "$root/build"

echo "== normal build"
"$root/scripts/build.sh" "$root/build/normal"
ctest --test-dir "$root/build/normal" --output-on-failure -j "$jobs"

echo "== hardening and run paths of what was built"
"$root/scripts/check-hardening.sh" "$root/build/normal"

echo "== security: attacks of one local account on another's files (two throw-away accounts)"
"$root/scripts/test-security.sh" "$root/build/normal"

echo "== packaging: install, find_package, pkg-config, Debian package"
"$root/scripts/test-packaging.sh" "$root/build/normal"

echo "== API reference (no undocumented public declaration)"
"$root/scripts/docs.sh" "$root/build/docs" >/dev/null

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build/asan" -DORVO_SANITIZE=address,undefined -DORVO_BUILD_BENCH=OFF
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (threaded suites)"
# Only the threaded suites run here, so only they (and what they link) are built.
mapfile -t threaded < <(cd "$root/tests" && ls -- *_mt_test.cpp | sed 's/\.cpp$//')
"$root/scripts/build.sh" "$root/build/tsan" -DORVO_SANITIZE=thread -DORVO_BUILD_BENCH=OFF \
    --target "${threaded[@]}"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads --no-tests=ignore

echo "== fuzzing (a minute per target; scripts/fuzz.sh SECONDS runs longer)"
"$root/scripts/fuzz.sh" 60

echo "== all tests passed"
