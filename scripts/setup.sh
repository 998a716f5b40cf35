#!/usr/bin/env bash
# Installs what building and testing need (Debian 12, as root) and builds the
# program, its tests and the release archive into build/. Quick when everything is there already:
# apt-get runs only for packages that are missing.
# Usage: bash scripts/setup.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    cmake make
    g++-mingw-w64-x86-64 # the -posix cross compilers
    wine wine64 fonts-wine
    xvfb xdotool imagemagick
    googletest python3
    procps acl
)

missing=()
for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] ||
        missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages: ${missing[*]}; run this as root to install them" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$here/build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release
cmake --build "$here/build" -j2
# The release archive (build/release/), which end-to-end tests unpack.
cmake --build "$here/build" --target package
