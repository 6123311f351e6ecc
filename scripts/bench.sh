#!/usr/bin/env bash
# Builds and runs every benchmark program in bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/normal" >/dev/null
for b in "$root"/build/normal/bin/*_bench; do
    echo "== $(basename "$b")"
    "$b" "$@"
done
