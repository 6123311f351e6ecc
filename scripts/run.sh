#!/usr/bin/env bash
# The main job: builds the tool and runs an encoding queue (on a sample it makes itself when
# no sources are given). Arguments are passed to "orvo-foundation queue".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" "$root/build/normal" >/dev/null
exec "$root/build/normal/bin/orvo-foundation" queue "$@"
