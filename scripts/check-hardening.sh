#!/usr/bin/env bash
# Checks what a build tree, an installed prefix or an unpacked package holds against the
# project's hardening:
#   scripts/check-hardening.sh DIR [LIBDIR...]
# LIBDIR defaults to DIR/lib; an unpacked package names its multiarch folder (and a private one).
# Every program in DIR/bin and every shared library in each LIBDIR must have
#   - a run path made only of "$ORIGIN"-relative entries, none empty (an empty entry, as a
#     doubled or trailing ":" makes, is the current folder to the loader),
#   - full RELRO: a GNU_RELRO segment and immediate binding (BIND_NOW),
# and the project's own code must be built with the stack protector and the checked string
# and memory calls, which shows as imports of __stack_chk_fail in the foundation and the tool,
# and of the *_chk functions in the tool. (The foundation's own copies all go through the
# standard library's containers, whose sizes the compiler does not know, so it calls no checked
# function even when built with _FORTIFY_SOURCE. -fcf-protection leaves no mark to check: the
# linker drops the IBT/SHSTK note when any object linked in, the C runtime's start files among
# them, lacks it.) Uses hardening-check as well where it is installed (devscripts), which also
# checks that the tool is position-independent.
set -euo pipefail
dir=$1
shift
libdirs=("$@")
((${#libdirs[@]})) || libdirs=("$dir/lib")
status=0
fail() { echo "check-hardening: $*" >&2; status=1; }

mapfile -t elves < <(find "$dir/bin" "${libdirs[@]}" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so*' \) \
    -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \; 2>/dev/null | sort)
((${#elves[@]})) || { fail "no programs or libraries in $dir"; exit 1; }

for elf in "${elves[@]}"; do
    dynamic=$(readelf -d "$elf")
    path=$(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
    if [[ -n $path ]]; then
        IFS=: read -ra entries <<<"$path:"
        [[ $path == *:: || $path == :* || $path == *: || $path == *::* ]] &&
            fail "$elf: run path '$path' holds an empty entry"
        for entry in "${entries[@]}"; do
            [[ -z $entry || $entry == '$ORIGIN'* ]] || fail "$elf: run path entry '$entry' is not \$ORIGIN-relative"
        done
    fi
    grep -q 'BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$elf: not bound at start-up (no BIND_NOW)"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$elf: no RELRO segment"
done

# A build tree's compile commands show every compile with the four compile flags, which the
# objects alone cannot all show (see above).
if [[ -f $dir/compile_commands.json ]]; then
    compiles=$(grep -c '"command":' "$dir/compile_commands.json" || true)
    ((compiles > 0)) || fail "$dir/compile_commands.json lists no compile"
    for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection -fcf-protection; do
        missing=$(grep '"command":' "$dir/compile_commands.json" | grep -c -v -e " $flag " || true)
        ((missing == 0)) || fail "$missing of $compiles compiles in $dir lack $flag"
    done
fi

# The foundation's library file itself (a package holds it without its unversioned link).
library=$(find "${libdirs[@]}" -maxdepth 1 -type f -name 'libOrvoAppFoundation.so*' | head -1)
[[ -n $library ]] || fail "no libOrvoAppFoundation.so in ${libdirs[*]}"
tool=$dir/bin/orvo-foundation
[[ -f $tool ]] || fail "$tool is missing"
for elf in ${library:+"$library"} "$tool"; do
    [[ -f $elf ]] || continue
    imports=$(nm -D --undefined-only "$elf")
    grep -q '__stack_chk_fail' <<<"$imports" || fail "$elf: built without the stack protector"
    [[ $elf != "$tool" ]] || grep -q '__[a-z0-9_]*_chk\b' <<<"${imports//__stack_chk_fail/}" ||
        fail "$elf: built without _FORTIFY_SOURCE (no checked call)"
done

if command -v hardening-check >/dev/null; then
    hardened() { # OPTIONS... FILE
        [[ -f ${*: -1} ]] || return 0
        hardening-check "$@" >/dev/null || {
            hardening-check "${@: -1}" >&2 || true
            fail "${*: -1}: hardening-check failed"
        }
    }
    # The library is no program (no PIE) and calls no checked function (see above).
    [[ -n $library ]] && hardened --nopie --nofortify --nocfprotection "$library"
    hardened --nocfprotection "$tool"
fi

((status == 0)) && echo "check-hardening: ${#elves[@]} programs and libraries in $dir hardened, run paths \$ORIGIN-relative"
exit $status
