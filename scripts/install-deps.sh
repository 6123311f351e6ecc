#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and benchmarks with.
# Only missing packages are fetched, so a second run is quick.
set -euo pipefail

packages=(
    cmake g++ make pkg-config git
    libboost-thread-dev libboost-system-dev libboost-chrono-dev
    libpugixml-dev libicu-dev libsecret-1-dev libcli11-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    gnome-keyring dbus dbus-x11 libplist-utils libplist-dev libfuse3-dev fuse3 tmux
    dpkg-dev file doxygen clang libclang-rt-14-dev
)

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
