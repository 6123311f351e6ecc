#!/usr/bin/env bash
# Generates the API reference of the public headers (api/inc) with Doxygen:
#   scripts/docs.sh [OUTPUT_DIR]      (default build/docs; open OUTPUT_DIR/html/index.html)
# Fails on any Doxygen warning, an undocumented public declaration among them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/docs}
mkdir -p "$out"
export ORVO_SOURCE_DIR=$root ORVO_DOCS_OUT=$out
ORVO_VERSION=$(sed -n 's/^project(OrvoAppFoundation VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
export ORVO_VERSION
doxygen "$root/docs/Doxyfile"
echo "docs: $out/html/index.html"
