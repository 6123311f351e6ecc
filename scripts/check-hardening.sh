#!/usr/bin/env bash
# Checks what a build tree (or an installed prefix) holds against the project's hardening:
#   scripts/check-hardening.sh DIR
# Every program in DIR/bin and every shared library in DIR/lib must have
#   - a run path made only of "$ORIGIN"-relative entries, none empty (an empty entry, as a
#     doubled or trailing ":" makes, is the current folder to the loader),
#   - full RELRO: a GNU_RELRO segment and immediate binding (BIND_NOW),
# and the project's own code must be built with the stack protector and the checked string
# and memory calls, which shows as imports of __stack_chk_fail and of the *_chk functions in
# the foundation and the tool. (-fcf-protection leaves no mark to check: the linker drops the
# IBT/SHSTK note when any object linked in, the C runtime's start files among them, lacks it.)
# Uses hardening-check as well where it is installed.
set -euo pipefail
dir=$1
status=0
fail() { echo "check-hardening: $*" >&2; status=1; }

mapfile -t elves < <(find "$dir/bin" "$dir/lib" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so*' \) \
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

for elf in "$dir"/lib/libOrvoAppFoundation.so "$dir"/bin/orvo-foundation; do
    [[ -e $elf ]] || { fail "$elf is missing"; continue; }
    imports=$(nm -D --undefined-only "$elf")
    grep -q '__stack_chk_fail' <<<"$imports" || fail "$elf: built without the stack protector"
    grep -q '__[a-z_]*_chk' <<<"$imports" || fail "$elf: built without _FORTIFY_SOURCE"
done

if command -v hardening-check >/dev/null; then
    for elf in "$dir"/lib/libOrvoAppFoundation.so "$dir"/bin/orvo-foundation; do
        hardening-check --nopie --nocfprotection "$elf" >/dev/null || {
            hardening-check "$elf" >&2 || true
            fail "$elf: hardening-check failed"
        }
    done
fi

((status == 0)) && echo "check-hardening: ${#elves[@]} programs and libraries in $dir hardened, run paths \$ORIGIN-relative"
exit $status
