#!/usr/bin/env bash
# Installs the Debian 12 packages of one set:
#   scripts/install-deps.sh [SET...]     (default: all)
# build  what the libraries and the tool build with (scripts/run.sh)
# test   what the suites, benchmarks, fuzzing, API reference and packaging checks add
# desktop what orvo-encoder and the toolkit's Qt presenter build with
# all    every set
# A package goes into the set of the first thing that needs it; a new set is a new entry in
# the table and is part of "all" at once. Only missing packages are fetched, so a second run
# is quick.
set -euo pipefail

declare -A sets=(
    [build]="cmake g++ make pkg-config
             libboost-thread-dev libboost-system-dev libboost-chrono-dev
             libpugixml-dev libicu-dev libsecret-1-dev libcli11-dev nlohmann-json3-dev
             libncurses-dev"
    [test]="git libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev
            gnome-keyring dbus dbus-x11 libplist-utils libplist-dev libfuse3-dev fuse3 tmux
            zsh dpkg-dev debhelper lintian devscripts strace file doxygen clang libclang-rt-14-dev
            xvfb xdotool openbox x11-utils imagemagick"
    [desktop]="qtbase5-dev"
)
order=(build test desktop) # the order "all" installs them in

wanted=("$@")
((${#wanted[@]})) || wanted=(all)
packages=()
for set in "${wanted[@]}"; do
    if [[ $set == all ]]; then
        for each in "${order[@]}"; do
            read -r -d "" -a more <<<"${sets[$each]}" || true
            packages+=("${more[@]}")
        done
    elif [[ -n ${sets[$set]+given} ]]; then
        read -r -d "" -a more <<<"${sets[$set]}" || true
        packages+=("${more[@]}")
    else
        echo "install-deps: no set '$set' (sets: ${order[*]} all)" >&2
        exit 2
    fi
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
