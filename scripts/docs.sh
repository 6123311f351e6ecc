#!/usr/bin/env bash
# Generates the API reference of the public headers (api/inc) with Doxygen:
#   scripts/docs.sh [OUTPUT_DIR]      (default build/docs; open OUTPUT_DIR/html/index.html)
# Fails on any Doxygen warning, an undocumented public declaration among them, and when the
# index does not lead to every page: its main page (docs/mainpage.md, made of the steps of
# examples/consumer) links every class page and every platform type's page, and each class's
# page holds its description (a header's opening text included where the class points to it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/docs}
fail() { echo "docs: $*" >&2; exit 1; }

# The platform libraries' headers whose types the interface takes or returns, each on a page of
# its own: the header's opening comment, then the header as it stands.
platform_pages=(
    "vyrcore/Types.h:UTF16String and UTF8String"
    "vyrcore/proplist.h:PropList"
    "vyrcore/filesupport.h:File and Dir"
    "vyrcore/utility.h:Guid and ImmutableString"
    "vyrcore/classref.h:InterfaceRef"
    "vyrcore/threads.h:AsyncExecutor and OpenOnceGate"
    "vyrcore/messaging.h:stations, listeners and messages"
    "vyrcore/config.h:configuration, Error and UsageLogger"
    "Tarn/BatchOperation.h:IBatchOperation and BatchOperation"
    "Jobhub/Preset.h:IPreset"
    "vyrui/dialog.h:OS_Window, UI_ArchivedDialog and the presenters"
    "vyrui/controls.h:UI_Ref and the controls"
    "vyrui/resourcemanager.h:ResourceManager"
    "vyrui/pictor.h:Pictor and ColorRGBA"
    "vyrworkspace/workspace.h:Workspace and TopLevelWindow"
)
pages=$out/pages
rm -rf "$pages" "$out/html"
mkdir -p "$pages"
list=""
for entry in "${platform_pages[@]}"; do
    header=${entry%%:*} title=${entry#*:}
    lib=${header%%/*}
    file=$root/platform/$lib/include/$header
    [[ -f $file ]] || fail "no platform header $header"
    id=platform_${lib}_$(basename "$header" .h)
    {
        echo "@page $id $header: $title"
        echo
        awk '!/^\/\// { exit } { sub(/^\/\/ ?/, ""); gsub(/</, "\\&lt;"); gsub(/>/, "\\&gt;"); print }' "$file"
        echo
        echo "Included as \`#include <OrvoAppFoundation/$header>\`."
        echo
        echo "@include $header"
    } >"$pages/$id.md"
    list+="- @subpage $id"$'\n'
done
awk -v list="$list" '$0 == "@PLATFORM_PAGES@" { printf "%s", list; next } { print }' \
    "$root/docs/mainpage.md" >"$pages/mainpage.md"

export ORVO_SOURCE_DIR=$root ORVO_DOCS_OUT=$out ORVO_DOCS_PAGES=$pages
ORVO_VERSION=$(sed -n 's/^project(OrvoAppFoundation VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
export ORVO_VERSION
doxygen "$root/docs/Doxyfile"

# Every page is reachable from the index by its links (its menu and its navigation tree among
# them), and the main page itself links each class page and each platform page.
html=$out/html
[[ -f $html/index.html ]] || fail "no index.html"
declare -A reached=([index.html]=1)
queue=(index.html)
for target in $(cat "$html"/menudata.js "$html"/navtree*.js 2>/dev/null |
                grep -o '"[^"#:]*\.html' | tr -d '"' | sort -u); do
    [[ -f $html/$target && -z ${reached[$target]:-} ]] || continue
    reached[$target]=1
    queue+=("$target")
done
while ((${#queue[@]})); do
    page=${queue[0]}
    queue=("${queue[@]:1}")
    for target in $(grep -o 'href="[^"#:]*\.html' "$html/$page" | sed 's/^href="//' | sort -u); do
        [[ -f $html/$target && -z ${reached[$target]:-} ]] || continue
        reached[$target]=1
        queue+=("$target")
    done
done
unreached=()
for page in "$html"/*.html; do
    page=$(basename "$page")
    [[ -n ${reached[$page]:-} ]] || unreached+=("$page")
done
((${#unreached[@]} == 0)) || fail "pages the index does not lead to: ${unreached[*]}"
main_links=$(grep -o 'href="[^"#:]*\.html' "$html/index.html" | sed 's/^href="//' | sort -u)
# Doxygen names a page made from a Markdown file md_ID.html.
platform_html=("$html"/*platform_*.html)
((${#platform_html[@]} == ${#platform_pages[@]})) ||
    fail "${#platform_pages[@]} platform pages asked for, ${#platform_html[@]} made: ${platform_html[*]##*/}"
classes=0
for page in "$html"/class*.html "$html"/struct*.html "${platform_html[@]}"; do
    [[ -e $page ]] || continue
    page=$(basename "$page")
    [[ $page == *-members.html || $page == classes.html ]] && continue
    if [[ $page == class*.html || $page == struct*.html ]]; then
        ((++classes))
        grep -q 'Detailed Description' "$html/$page" || fail "$page holds no description of its class"
    fi
    grep -qxF "$page" <<<"$main_links" || fail "the main page does not link $page"
done
((classes > 0)) || fail "no class pages in $html"
# A class whose comment points to its header's opening text carries that text on its own page:
# no page but the headers' listings still says "see ... the top of this file".
pointers=$(grep -l 'the top of this file' "$html"/*.html | grep -v '_source\.html$' || true)
[[ -z $pointers ]] || fail "pages that point to the top of a file instead of holding its text: $pointers"
grep -q "GenerateAutomaticFileName" "$html/index.html" || fail "the main page lacks the consumer's steps"
echo "docs: $html/index.html (${#reached[@]} pages, all reachable from it)"
