#!/usr/bin/env bash
# Checks the library as its users take it, from a built tree (default build/normal):
# - `cmake --install` into a fresh prefix: libraries with versioned sonames, headers, resources,
#   the tool, the CMake package and the pkg-config file, with nothing of the build tree in them;
# - examples/consumer built against that prefix through find_package and through pkg-config,
#   and run;
# - `cpack -G DEB`: the package's contents and its dependencies, and that dpkg would install it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/normal}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "packaging: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name orvo-appfoundation.pc)
[[ -n $pc ]] || fail "no orvo-appfoundation.pc installed"
libdir=$(dirname "$(dirname "${pc#"$prefix"/}")")

# What must be there.
[[ -s $build/platform-libraries.txt ]] || fail "$build has no platform-libraries.txt (configure it again)"
mapfile -t platform <"$build/platform-libraries.txt"
libs=(OrvoAppFoundation "${platform[@]}")
major=$(sed -n 's/^Version: \([0-9]*\).*/\1/p' "$pc")
for lib in "${libs[@]}"; do
    so=$prefix/$libdir/lib$lib.so
    [[ -L $so && -f $so.$major ]] || fail "lib$lib.so and lib$lib.so.$major missing"
    soname=$(readelf -d "$so.$major" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [[ $soname == "lib$lib.so.$major" ]] || fail "lib$lib has soname '$soname'"
done
for f in include/OrvoAppFoundation/Preferences.h include/OrvoAppFoundation/vyrcore/Types.h \
         share/OrvoAppFoundation/layouts/OrvoBatchProgressDialog.xml bin/orvo-foundation \
         share/man/man1/orvo-foundation.1 share/bash-completion/completions/orvo-foundation \
         "$libdir/cmake/OrvoAppFoundation/OrvoAppFoundationConfig.cmake" \
         "$libdir/cmake/OrvoAppFoundation/OrvoAppFoundationConfigVersion.cmake"; do
    [[ -e $prefix/$f ]] || fail "$f not installed"
done
# Nothing may point back into the build or source tree.
if grep -rIl -e "$build" -e "$root/" "$prefix" >/dev/null; then
    fail "installed text files name the build or source tree: $(grep -rIl -e "$build" -e "$root/" "$prefix")"
fi
for bin in "$prefix/bin/orvo-foundation" "$prefix/$libdir"/lib*.so.*.*; do
    runpath=$(readelf -d "$bin" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    [[ $runpath != *"$build"* && $runpath != *"$root/"* ]] || fail "$bin has run path $runpath"
done

"$root/scripts/check-symbols.sh" "$prefix/$libdir" "$build"

# The consumer, both ways. Each run gets a home of its own.
run_consumer() {
    local exe=$1 home=$work/home-$2
    mkdir -p "$home"
    local out
    out=$(HOME=$home "$exe" "$home/Interview.mov") || fail "$2 consumer failed: $out"
    [[ $out == *"IncrementOutputFilePath=true"* ]] || fail "$2 consumer: $out"
    [[ $out == *"output=$home/Interview.mp4"* ]] || fail "$2 consumer named: $out"
    local logfile
    logfile=$(sed -n 's/^log=//p' <<<"$out")
    iconv -f UTF-16 -t UTF-8 "$logfile" | grep -q "consumer was here" || fail "$2 consumer: no log entry"
}
cmake -S "$root/examples/consumer" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/consumer-cmake.log" 2>&1 || { cat "$work/consumer-cmake.log"; fail "find_package consumer"; }
cmake --build "$work/consumer-cmake" >>"$work/consumer-cmake.log" 2>&1 ||
    { cat "$work/consumer-cmake.log"; fail "find_package consumer does not build"; }
run_consumer "$work/consumer-cmake/orvo-consumer" find_package

# shellcheck disable=SC2046
g++ -o "$work/consumer-pc" "$root/examples/consumer/consumer.cpp" \
    $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs orvo-appfoundation) \
    -Wl,-rpath,"$prefix/$libdir" || fail "pkg-config consumer does not build"
run_consumer "$work/consumer-pc" pkg-config

# The Debian package.
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/orvo-foundation ./usr/include/OrvoAppFoundation/Preferences.h \
         ./usr/share/man/man1/orvo-foundation.1 ./usr/share/bash-completion/completions/orvo-foundation \
         ./usr/share/OrvoAppFoundation/strings/en.strings ./usr/lib/pkgconfig/orvo-appfoundation.pc \
         ./usr/lib/cmake/OrvoAppFoundation/OrvoAppFoundationConfig.cmake; do
    grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
for lib in "${libs[@]}"; do
    grep -qx "./usr/lib/lib$lib.so.$major.*" <<<"$contents" || fail "the package lacks lib$lib"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libstdc++6 libboost-thread libicu libpugixml libsecret-1-0; do
    grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
grep -q "orvo\|libvyrcore\|libOrvo" <<<"$depends" && fail "the package depends on itself: $depends"
if [[ $(id -u) -eq 0 ]]; then
    dpkg --dry-run -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i would fail"; }
fi
echo "packaging: install, find_package, pkg-config and the Debian package checked ($(basename "$deb"))"
