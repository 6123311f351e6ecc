#!/usr/bin/env bash
# Lists the dynamic symbols each installed library of the project defines and fails on one
# outside its interface: scripts/check-symbols.sh LIBDIR [BUILD]
# The stand-ins are those the build tree BUILD (default build/normal) lists in
# platform-libraries.txt, as CMake writes it.
# A library's interface is its namespace (Orvo::foundation for the foundation, the stand-in's
# own name for a stand-in), matched on the mangled names the way the linker version script of
# cmake/exports.map.in does. Besides, a shared library always defines a few symbols of the
# toolchain's own, listed in kToolchain.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
libdir=$1
list=${2:-$root/build/normal}/platform-libraries.txt
[[ -s $list ]] || { echo "check-symbols: no list of the stand-ins at $list" >&2; exit 1; }
declare -A namespaces=([OrvoAppFoundation]=Orvo::foundation)
# A stand-in's file carries the foundation's name: libOrvoAppFoundation-vyrcore.so for vyrcore.
while read -r lib; do namespaces[OrvoAppFoundation-$lib]=$lib; done <"$list"
kToolchain='^(_init|_fini|__bss_start|_edata|_end)$'

status=0
for lib in "${!namespaces[@]}"; do
    so=$(ls "$libdir/lib$lib.so".*.*.* 2>/dev/null | head -n 1)
    [[ -n $so ]] || { echo "check-symbols: lib$lib not found in $libdir" >&2; status=1; continue; }
    mangled=""
    IFS=: read -ra parts <<<"${namespaces[$lib]//::/:}"
    for part in "${parts[@]}"; do mangled+="${#part}$part"; done
    # The forms a name in the namespace takes: functions and data (N...E, with the qualifiers of
    # a member function), type information, virtual tables, thunks, statics of functions.
    pattern="^_Z(N[KRO]*|T[VISTh]N|TVN|GVN|Th[n0-9_]*_N[K]?|Tv[n0-9_]*_N[K]?|ZN[K]?|GVZN[K]?)$mangled"
    # Test controls are never installed, so no name of theirs may appear either.
    outside=$(nm -D --defined-only "$so" | awk '{print $NF}' |
        { grep -Ev "$pattern" || true; nm -D --defined-only -C "$so" | grep -F '::testing::' || true; } |
        grep -Ev "$kToolchain" || true)
    count=$(nm -D --defined-only "$so" | wc -l)
    if [[ -n $outside ]]; then
        echo "check-symbols: lib$lib exports symbols outside ${namespaces[$lib]}:" >&2
        c++filt <<<"$outside" | sed 's/^/    /' >&2
        status=1
    else
        echo "check-symbols: lib$lib: $count symbols, all in ${namespaces[$lib]}"
    fi
done
if ls "$libdir"/*_testing* >/dev/null 2>&1; then
    echo "check-symbols: test controls installed: $(ls "$libdir"/*_testing*)" >&2
    status=1
fi
exit $status
