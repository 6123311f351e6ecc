#!/bin/sh
# Doxygen input filter: a "//" comment line becomes a "///" documentation line, and a "//"
# comment after a declaration on the same line documents that declaration ("///<").
exec sed -e 's|^\([[:space:]]*\)//\([^/]\)|\1///\2|' \
         -e 's|^\([[:space:]]*\)//$|\1///|' \
         -e 's|^\([[:space:]]*[^[:space:]/][^"]*\)[[:space:]]//[[:space:]]|\1 ///< |' "$1"
