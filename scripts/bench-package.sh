#!/usr/bin/env bash
# Runs the benchmarks that start the orvo-foundation tool on the packaged tool instead of the
# one built beside them:
#   scripts/bench-package.sh [BENCHMARK [ARGS...]]     (default: startup_bench)
# The runtime and tool packages that scripts/test-packaging.sh built (build/deb) are unpacked
# into a throw-away root; the tool runs from there (ORVO_BENCH_TOOL) with the root's library
# folder first on the loader's path (LD_LIBRARY_PATH), as the packages' libraries have no run
# path. The benchmark's own peers (the hello world of the start-up benchmark) run under the same
# environment. The benchmarks come from build/normal (scripts/build.sh build/normal).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-startup_bench}
(($#)) && shift
program=$root/build/normal/bin/$bench
[[ -x $program ]] || { echo "bench-package: no $program (build build/normal first)" >&2; exit 1; }
version=$(sed -n 's/^project(OrvoAppFoundation VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
debs=()
for p in "liborvoappfoundation${version%%.*}" orvo-foundation; do
    deb=$root/build/deb/${p}_${version}_$arch.deb
    [[ -f $deb ]] || { echo "bench-package: no $deb (run scripts/test-packaging.sh first)" >&2; exit 1; }
    debs+=("$deb")
done
sysroot=$(mktemp -d)
trap 'rm -rf "$sysroot"' EXIT
for deb in "${debs[@]}"; do dpkg -x "$deb" "$sysroot"; done
echo "bench-package: $bench on $sysroot/usr/bin/orvo-foundation (from ${debs[*]##*/})"
ORVO_BENCH_TOOL=$sysroot/usr/bin/orvo-foundation LD_LIBRARY_PATH=$sysroot/usr/lib/$triplet \
    "$program" "$@"
