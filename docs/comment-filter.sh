#!/bin/sh
# Doxygen's input filter (see comment-filter.awk beside this file).
exec awk -f "$(dirname "$0")/comment-filter.awk" "$1"
