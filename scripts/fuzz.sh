#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its committed seed
# corpus (fuzz/corpus/<target>) and dictionary (fuzz/<target>.dict):
#   scripts/fuzz.sh [SECONDS]     (60 by default; the test command runs it so)
# New inputs the fuzzer finds go to build/fuzz/corpus/<target>, which later runs start from
# too; a crashing input is written to build/fuzz/ and the run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build/fuzz"
mkdir -p "$dir"
"$root/scripts/build.sh" "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DORVO_FUZZ=ON -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF --target proplist_fuzz
for target in proplist; do
    mkdir -p "$dir/corpus/$target"
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 "$dir/bin/${target}_fuzz" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict="$root/fuzz/$target.dict" "$dir/corpus/$target" "$root/fuzz/corpus/$target")
done
