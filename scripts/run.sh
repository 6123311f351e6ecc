#!/usr/bin/env bash
# The main job: builds the tool and the libraries it links, nothing else, in build/run, and runs
# an encoding queue with it. Arguments are passed to "orvo-foundation queue"; without sources
# the tool encodes a sample it makes itself.
#
# The run has a home of its own, build/run/home: the preferences and the encoding log it writes
# stay there, and the user's home and documents folder are left alone. The sample (and the
# outputs written beside it) is made in build/run/tmp and removed when the run ends. Only the
# job's own output is printed; a failed install or build prints its log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/run"
mkdir -p "$dir"
log="$dir/build.log"
quietly() {
    "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}
quietly "$root/scripts/install-deps.sh" build
quietly cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_TESTS=OFF \
    -DORVO_BUILD_BENCH=OFF
quietly cmake --build "$dir" -j "$(nproc)" --target orvo-foundation

home="$dir/home"
tmp="$dir/tmp"
mkdir -p -m 700 "$home" "$tmp"
trap 'rm -rf "$tmp"' EXIT
status=0
env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$home" TMPDIR="$tmp" \
    "$dir/bin/orvo-foundation" queue "$@" || status=$?
exit "$status"
