#!/usr/bin/env bash
# Installs what building and testing need (Debian 12, as root) and builds the
# program, its tests and the release archive with one compiler: GCC into
# build/ (the default), or clang into build-clang/ with QD_COMPILER=clang.
# Quick when everything is there already: apt-get runs only for packages that
# are missing.
# The build runs as many jobs as the machine has cores; QD_JOBS sets another
# number (on a machine that others share, say).
# Usage: [QD_COMPILER=clang] [QD_JOBS=n] bash scripts/setup.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    cmake make
    g++-mingw-w64-x86-64 # the -posix cross compilers
    clang lld            # the second compiler, with GCC's C++ library
    clang-format         # scripts/format.sh
    wine wine64 fonts-wine
    xvfb xdotool imagemagick
    xserver-xephyr       # two monitors for the error box's end-to-end test
    googletest python3
    procps acl
    osslsigncode openssl # the signed release archive and its checks (signing.sh)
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

case ${QD_COMPILER:-gcc} in
    gcc) build=$here/build toolchain=mingw-w64-x86_64.cmake ;;
    clang) build=$here/build-clang toolchain=clang-mingw-w64-x86_64.cmake ;;
    *) echo "setup: QD_COMPILER is gcc or clang, not $QD_COMPILER" >&2; exit 1 ;;
esac
cmake -S "$here" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release
jobs=${QD_JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0) echo "setup: QD_JOBS is a number of jobs, not $jobs" >&2; exit 1 ;;
esac
cmake --build "$build" -j"$jobs"
# The release archive (release/ of the build), which end-to-end tests unpack,
# and the test archive beside it, which scripts/test-archive.sh runs.
cmake --build "$build" --target package
cmake --build "$build" --target test-package
