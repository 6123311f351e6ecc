#!/usr/bin/env bash
# Checks the library as its users take it, from a built tree (default build/normal):
# - `cmake --install` into a fresh prefix: libraries with versioned sonames, headers, resources,
#   the tool, the CMake package and the pkg-config file, with nothing of the build tree in them;
#   examples/consumer built against that prefix with the README's pkg-config line, and run;
# - the Debian packages, built by dpkg-buildpackage from a copy of the tree in build/deb
#   (without the suites, DEB_BUILD_OPTIONS=nocheck): lintian, each package's share of the files,
#   stripped objects without run paths and hardened as the build tree's
#   (scripts/check-hardening.sh), the dependencies, the ldconfig trigger; the runtime and tool
#   packages unpacked into a throw-away root and the tool run from there; the consumer built
#   against the unpacked -dev package through find_package and pkg-config, and with the source
#   tree as a subproject. scripts/bench-package.sh runs the tool's benchmarks on that root.
# ORVO_JOBS sets the package build's parallel jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/normal}" && pwd)
jobs=${ORVO_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "packaging: $*" >&2; exit 1; }

# The libraries' file names: the foundation's, and each stand-in's carrying it as a prefix.
[[ -s $build/platform-libraries.txt ]] || fail "$build has no platform-libraries.txt (configure it again)"
mapfile -t platform <"$build/platform-libraries.txt"
libs=(OrvoAppFoundation "${platform[@]/#/OrvoAppFoundation-}")
version=$(sed -n 's/^project(OrvoAppFoundation VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
major=${version%%.*}

# The consumer prints a line per step; each run gets a home of its own.
run_consumer() {
    local exe=$1 home=$work/home-$2
    mkdir -p "$home"
    local out
    out=$(HOME=$home "$exe" "$home/Interview.mov" 2>"$home/stderr") ||
        fail "$2 consumer failed: $out $(cat "$home/stderr")"
    [[ $out == *"IncrementOutputFilePath=true"* ]] || fail "$2 consumer: $out"
    [[ $out == *"output=$home/Interview.mp4"* ]] || fail "$2 consumer named: $out"
    [[ $out == *"dialog=completed"* ]] || fail "$2 consumer's dialog: $out"
    grep -q "Counting to four" "$home/stderr" || fail "$2 consumer's dialog drew: $(cat "$home/stderr")"
    local logfile prefsfile
    logfile=$(sed -n 's/^log=//p' <<<"$out")
    iconv -f UTF-16 -t UTF-8 "$logfile" | grep -q "consumer was here" || fail "$2 consumer: no log entry"
    prefsfile=$(find "$home" -name OrvoPrefs.xml)
    [[ -n $prefsfile ]] && tr -d ' \t\n' <"$prefsfile" | grep -q "<key>DisplayPreview</key><false/>" ||
        fail "$2 consumer: DisplayPreview not saved"
}
build_consumer_cmake() { # NAME CMAKE-OPTIONS...
    local name=$1
    shift
    cmake -S "$root/examples/consumer" -B "$work/consumer-$name" "$@" >"$work/consumer-$name.log" 2>&1 &&
        cmake --build "$work/consumer-$name" -j "$jobs" >>"$work/consumer-$name.log" 2>&1 ||
        { cat "$work/consumer-$name.log"; fail "the $name consumer does not build"; }
}

echo "packaging: cmake --install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name orvo-appfoundation.pc)
[[ -n $pc ]] || fail "no orvo-appfoundation.pc installed"
pkg-config --validate "$pc" || fail "pkg-config --validate $pc"
libdir=$(dirname "$(dirname "${pc#"$prefix"/}")")
for lib in "${libs[@]}"; do
    so=$prefix/$libdir/lib$lib.so
    [[ -L $so && -f $so.$major ]] || fail "lib$lib.so and lib$lib.so.$major missing"
    soname=$(readelf -d "$so.$major" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [[ $soname == "lib$lib.so.$major" ]] || fail "lib$lib has soname '$soname'"
done
for f in include/OrvoAppFoundation/Preferences.h include/OrvoAppFoundation/vyrcore/Types.h \
         share/OrvoAppFoundation/layouts/OrvoBatchProgressDialog.xml \
         share/OrvoAppFoundation/vyrui/themes/Dark.theme bin/orvo-foundation \
         share/man/man1/orvo-foundation.1 share/bash-completion/completions/orvo-foundation \
         share/zsh/vendor-completions/_orvo-foundation \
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

# The README's line for a tree installed under a prefix of one's own.
# shellcheck disable=SC2046
g++ -o "$work/consumer-prefix" "$root/examples/consumer/consumer.cpp" \
    $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs orvo-appfoundation) \
    -Wl,-rpath,"$prefix/$libdir" || fail "the pkg-config consumer does not build"
run_consumer "$work/consumer-prefix" prefix-pkg-config

echo "packaging: dpkg-buildpackage"
# dpkg-buildpackage writes its results beside the tree it builds, so the copy gets a folder of
# its own. The copy holds what git tracks or would track, as the work tree has it.
debs=$root/build/deb
rm -rf "$debs"
mkdir -p "$debs/orvoappfoundation-$version"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - --ignore-failed-read) | tar -x -C "$debs/orvoappfoundation-$version"
started=$SECONDS
(cd "$debs/orvoappfoundation-$version" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc >"$debs/build.log" 2>&1) ||
    { tail -50 "$debs/build.log"; fail "dpkg-buildpackage failed (all of it in $debs/build.log)"; }
echo "packaging: packages built in $((SECONDS - started)) s"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "$debs/$1_${version}_$arch.deb"; }
runtime=liborvoappfoundation$major
packages=("$runtime" liborvoappfoundation-dev orvo-foundation orvo-encoder)
dbgsym=("$runtime-dbgsym" orvo-foundation-dbgsym orvo-encoder-dbgsym)
private=/usr/lib/$triplet/orvoappfoundation # the desktop program's Qt libraries

# The package's own build: every compile with dpkg-buildflags' flags (hardening=+all, as
# debian/rules asks) and the project's own on top of them (check-hardening.sh reads the
# compile commands), whatever build type debhelper chose.
tree=$debs/orvoappfoundation-$version
obj=$tree/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
[[ -f $obj/compile_commands.json ]] || fail "the package build wrote no compile commands"
cxxflags=$(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
without=$(grep '"command":' "$obj/compile_commands.json" | grep -cvF -- " $cxxflags " || true)
((without == 0)) || fail "$without compiles of the package build lack dpkg-buildflags' $cxxflags"
"$root/scripts/check-hardening.sh" "$obj" "$obj/lib/$triplet" >"$work/hardening-build.log" 2>&1 ||
    { cat "$work/hardening-build.log"; fail "the package build is not hardened"; }
for p in "${packages[@]}" "${dbgsym[@]}"; do
    [[ -f $(deb "$p") ]] || fail "no package $p: $(ls "$debs")"
done

# lintian: no error and no warning. An override needs its reason in a comment above it, and no
# tag of an error may be overridden.
lintian --fail-on error,warning --tag-display-limit 0 "$debs"/*.changes >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian"; }
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports the above"
for overrides in "$root"/debian/*lintian-overrides; do
    [[ -e $overrides ]] || continue
    awk '!/^#/ && NF && prev !~ /^#/ { print FILENAME ": no reason given for " $0; bad = 1 }
         { prev = $0 } END { exit bad }' "$overrides" || fail "lintian overrides"
    for tag in $(grep -v '^#' "$overrides" | sed -n 's/^\([^: ]*: \)\{0,1\}\([a-z0-9-]*\).*/\2/p'); do
        lintian-explain-tags "$tag" | grep -qi '^N:   Severity: error' && fail "$overrides overrides the error $tag"
    done
done

# Each package's share: every file it holds is one of its own, and what must be there is.
share_of() { # the package a file belongs to
    case $1 in
        ."$private"/libOrvoAppFoundation-*-qt.so.*) echo orvo-encoder ;;
        ./usr/bin/orvo-encoder | ./usr/share/orvo-encoder/strings/*.strings) echo orvo-encoder ;;
        ./usr/share/man/man1/orvo-encoder.1.gz) echo orvo-encoder ;;
        ./usr/lib/"$triplet"/lib*.so.*) echo "$runtime" ;;
        ./usr/share/OrvoAppFoundation/*) echo "$runtime" ;;
        ./usr/include/OrvoAppFoundation/*.h) echo liborvoappfoundation-dev ;;
        ./usr/lib/"$triplet"/lib*.so) echo liborvoappfoundation-dev ;;
        ./usr/lib/"$triplet"/cmake/OrvoAppFoundation/*.cmake) echo liborvoappfoundation-dev ;;
        ./usr/lib/"$triplet"/pkgconfig/orvo-appfoundation.pc) echo liborvoappfoundation-dev ;;
        ./usr/share/doc/liborvoappfoundation-dev/examples/consumer/*) echo liborvoappfoundation-dev ;;
        ./usr/bin/orvo-foundation) echo orvo-foundation ;;
        ./usr/share/man/man1/orvo-foundation.1.gz) echo orvo-foundation ;;
        ./usr/share/bash-completion/completions/orvo-foundation) echo orvo-foundation ;;
        ./usr/share/zsh/vendor-completions/_orvo-foundation) echo orvo-foundation ;;
        ./usr/share/doc/*/changelog.gz | ./usr/share/doc/*/copyright)
            local p=${1#./usr/share/doc/}
            echo "${p%%/*}" ;;
        *) echo none ;;
    esac
}
for p in "${packages[@]}"; do
    dpkg-deb -c "$(deb "$p")" | awk '$1 !~ /^d/ { print $6 }' >"$work/$p.files"
    while read -r f; do
        [[ $(share_of "$f") == "$p" ]] || fail "$p holds $f"
    done <"$work/$p.files"
    grep -qxF "./usr/share/doc/$p/copyright" "$work/$p.files" || fail "$p has no copyright file"
done
need() { grep -qx "$2" "$work/$1.files" || fail "$1 lacks $2"; }
for lib in "${libs[@]}"; do
    need "$runtime" "./usr/lib/$triplet/lib$lib.so.$major"
    need liborvoappfoundation-dev "./usr/lib/$triplet/lib$lib.so"
done
need "$runtime" ./usr/share/OrvoAppFoundation/layouts/OrvoBatchProgressDialog.xml
need "$runtime" ./usr/share/OrvoAppFoundation/vyrui/themes/Dark.theme
need liborvoappfoundation-dev ./usr/include/OrvoAppFoundation/Preferences.h
need liborvoappfoundation-dev ./usr/include/OrvoAppFoundation/vyrcore/Types.h
need liborvoappfoundation-dev "./usr/lib/$triplet/pkgconfig/orvo-appfoundation.pc"
need liborvoappfoundation-dev "./usr/lib/$triplet/cmake/OrvoAppFoundation/OrvoAppFoundationConfig.cmake"
for f in CMakeLists.txt consumer.cpp; do
    need liborvoappfoundation-dev "./usr/share/doc/liborvoappfoundation-dev/examples/consumer/$f"
done
need orvo-foundation ./usr/bin/orvo-foundation
need orvo-foundation ./usr/share/man/man1/orvo-foundation.1.gz
need orvo-foundation ./usr/share/bash-completion/completions/orvo-foundation
need orvo-foundation ./usr/share/zsh/vendor-completions/_orvo-foundation
need orvo-encoder ./usr/bin/orvo-encoder
need orvo-encoder ./usr/share/man/man1/orvo-encoder.1.gz
need orvo-encoder ./usr/share/orvo-encoder/strings/en.strings
for lib in vyrui-qt vyrworkspace-qt; do need orvo-encoder ".$private/libOrvoAppFoundation-$lib.so.$major"; done
for p in "$runtime" orvo-foundation orvo-encoder; do
    dpkg-deb -c "$(deb "$p-dbgsym")" | awk '$1 !~ /^d/ { print $6 }' | grep -v '^./usr/lib/debug/' |
        grep -v "^./usr/share/doc/$p-dbgsym" && fail "$p-dbgsym holds more than debug symbols"
done

# The control data: dependencies on runtime packages only, a shlibs file, ldconfig by trigger.
depends=$(dpkg-deb -f "$(deb "$runtime")" Depends)
for dep in libc6 libstdc++6 libicu libpugixml libsecret-1-0 libtinfo6; do
    grep -q "$dep" <<<"$depends" || fail "$runtime does not depend on $dep: $depends"
done
grep -q -- "-dev" <<<"$depends" && fail "$runtime depends on development packages: $depends"
grep -qi "qt" <<<"$depends" && fail "$runtime depends on Qt: $depends"
encoder_depends=$(dpkg-deb -f "$(deb orvo-encoder)" Depends)
for dep in "$runtime (>= $version)" libqt5widgets5; do
    grep -qF "$dep" <<<"$encoder_depends" || fail "orvo-encoder does not depend on $dep: $encoder_depends"
done
tool_depends=$(dpkg-deb -f "$(deb orvo-foundation)" Depends)
grep -q "$runtime (>= $version)" <<<"$tool_depends" || fail "orvo-foundation depends on: $tool_depends"
grep -q -- "-dev" <<<"$tool_depends" && fail "orvo-foundation depends on development packages: $tool_depends"
dev_depends=$(dpkg-deb -f "$(deb liborvoappfoundation-dev)" Depends)
grep -q "$runtime (= $version)" <<<"$dev_depends" || fail "the -dev package depends on: $dev_depends"
dpkg-deb -e "$(deb "$runtime")" "$work/control"
for lib in "${libs[@]}"; do
    grep -qx "lib$lib $major $runtime (>= $version)" "$work/control/shlibs" ||
        fail "shlibs lacks lib$lib: $(cat "$work/control/shlibs")"
done
grep -qx "activate-noawait ldconfig" "$work/control/triggers" || fail "$runtime: no ldconfig trigger"
grep -lw ldconfig "$work"/control/{pre,post}{inst,rm} 2>/dev/null && fail "a maintainer script calls ldconfig"

# The runtime and tool packages in a throw-away root: stripped, hardened objects (full RELRO, a
# position-independent tool) without run paths, every library of the project loaded from there,
# and the tool runs.
sysroot=$work/root
for p in "$runtime" orvo-foundation; do dpkg -x "$(deb "$p")" "$sysroot"; done
objects=("$sysroot/usr/bin/orvo-foundation" "$sysroot/usr/lib/$triplet"/lib*.so.*.*)
for object in "${objects[@]}"; do
    readelf -S "$object" | grep -qE '\.(symtab|debug_info)' && fail "$object is not stripped"
    readelf -d "$object" | grep -qE 'R(UN)?PATH' && fail "$object has a run path"
    readelf -lW "$object" | grep -q GNU_RELRO && readelf -d "$object" | grep -qE 'BIND_NOW|FLAGS.*NOW' ||
        fail "$object lacks full RELRO"
done
readelf -h "$sysroot/usr/bin/orvo-foundation" | grep -q 'DYN' || fail "the tool is not position-independent"
# The desktop program finds its Qt libraries in its private folder by a run path of its own.
dpkg -x "$(deb orvo-encoder)" "$sysroot"
for object in "$sysroot/usr/bin/orvo-encoder" "$sysroot$private"/lib*.so.*.*; do
    readelf -S "$object" | grep -qE '\.(symtab|debug_info)' && fail "$object is not stripped"
    runpath=$(readelf -d "$object" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    [[ $runpath == '$ORIGIN' || $runpath == '$ORIGIN/../lib/'"$triplet"/orvoappfoundation ]] ||
        fail "$object has the run path '$runpath'"
done
# The build tree's hardening check, on what the packages hold.
"$root/scripts/check-hardening.sh" "$sysroot/usr" "$sysroot/usr/lib/$triplet" "$sysroot$private" ||
    fail "the packaged programs and libraries are not hardened"
export LD_LIBRARY_PATH=$sysroot/usr/lib/$triplet
ldd "$sysroot/usr/bin/orvo-foundation" >"$work/ldd.log"
grep -q "not found" "$work/ldd.log" && fail "the tool's libraries: $(cat "$work/ldd.log")"
for lib in "${libs[@]}"; do
    grep -qF "lib$lib.so.$major => $sysroot/usr/lib/$triplet/lib$lib.so.$major" "$work/ldd.log" ||
        fail "the tool does not load lib$lib from the unpacked root: $(cat "$work/ldd.log")"
done
mkdir -p "$work/home-tool"
out=$(HOME=$work/home-tool "$sysroot/usr/bin/orvo-foundation" version 2>/dev/null) ||
    fail "the packaged tool: $out"
[[ $out == *"$version"* && $out == *"resources: $sysroot/usr/share/OrvoAppFoundation"* ]] ||
    fail "the packaged tool's version and resources: $out"
head -c 100000 /dev/urandom >"$work/home-tool/Interview.mov"
HOME=$work/home-tool "$sysroot/usr/bin/orvo-foundation" queue "$work/home-tool/Interview.mov" \
    >"$work/queue.log" 2>&1 || fail "the packaged tool's queue: $(cat "$work/queue.log")"
cmp -s "$work/home-tool/Interview.mov" "$work/home-tool/Interview.mp4" ||
    fail "the packaged tool's queue wrote no copy: $(cat "$work/queue.log")"

LD_LIBRARY_PATH=$sysroot/usr/lib/$triplet ldd "$sysroot/usr/bin/orvo-encoder" >"$work/ldd-encoder.log"
grep -q "not found" "$work/ldd-encoder.log" && fail "orvo-encoder's libraries: $(cat "$work/ldd-encoder.log")"
for lib in vyrui-qt vyrworkspace-qt; do
    grep -qF "libOrvoAppFoundation-$lib.so.$major => $sysroot/usr/bin/../lib/$triplet/orvoappfoundation/" \
        "$work/ldd-encoder.log" || fail "orvo-encoder does not load its $lib: $(cat "$work/ldd-encoder.log")"
done
out=$(HOME=$work/home-tool QT_QPA_PLATFORM=offscreen "$sysroot/usr/bin/orvo-encoder" --help 2>&1) ||
    fail "the packaged orvo-encoder: $out"
[[ $out == *"--preset"* ]] || fail "the packaged orvo-encoder's help: $out"

# The consumer against the unpacked -dev package, both ways, and as a subproject.
dpkg -x "$(deb liborvoappfoundation-dev)" "$sysroot"
pkg-config --validate "$sysroot/usr/lib/$triplet/pkgconfig/orvo-appfoundation.pc" ||
    fail "pkg-config --validate of the packaged file"
build_consumer_cmake package-cmake -DCMAKE_PREFIX_PATH="$sysroot/usr"
run_consumer "$work/consumer-package-cmake/orvo-consumer" package-find_package
# shellcheck disable=SC2046
g++ -o "$work/consumer-package-pc" "$root/examples/consumer/consumer.cpp" \
    $(PKG_CONFIG_PATH=$sysroot/usr/lib/$triplet/pkgconfig pkg-config --cflags --libs orvo-appfoundation) ||
    fail "the pkg-config consumer does not build against the -dev package"
run_consumer "$work/consumer-package-pc" package-pkg-config
unset LD_LIBRARY_PATH
build_consumer_cmake subproject -DORVO_SOURCE_DIR="$root"
[[ -e $work/consumer-subproject/OrvoAppFoundation/bin/orvo-foundation ]] &&
    fail "a subproject build also builds the tool"
ls "$work/consumer-subproject/OrvoAppFoundation/lib"/*_testing* >/dev/null 2>&1 &&
    fail "a subproject build also builds the test controls"
run_consumer "$work/consumer-subproject/orvo-consumer" subproject

for p in "${packages[@]}" "${dbgsym[@]}"; do
    printf 'packaging: %-30s %6s KiB download, %6s KiB installed\n' "$p" \
        "$(($(stat -c %s "$(deb "$p")") / 1024))" "$(dpkg-deb -f "$(deb "$p")" Installed-Size)"
done
echo "packaging: install, the Debian packages and the consumer (find_package, pkg-config, subproject) checked"
