#!/usr/bin/env bash
# Checks that the build is reproducible: builds the program and its release
# archive twice, from two copies of the sources in folders of different
# names and lengths, with fresh file times on the second copy, some seconds
# apart, and compares QuorlDezadur.exe, the archive and SHA256SUMS byte for
# byte. Each build then packs the archive once more, signed (the `package`
# target with QD_SIGN_PKCS12 and QD_SIGN_PASSWORD_FILE naming a throwaway
# certificate made here with openssl), and the two signed archives and
# their SHA256SUMS are compared too. Only the product is built
# (-DQD_BUILD_TESTS=OFF). Needs what setup.sh installs; runs as any user;
# leaves nothing behind, the certificate included.
#
# Usage: bash scripts/reproducible.sh [toolchain file in cmake/, default
#        mingw-w64-x86_64.cmake]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=cmake/${1:-mingw-w64-x86_64.cmake}
[ -f "$here/$toolchain" ] || { echo "reproducible: no $toolchain" >&2; exit 2; }

work=$(mktemp -d -t qd-repro.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Both builds get the time a build in the checkout gets (the last commit's),
# so that the check is of what ships; the archive's own fallback applies
# when there is no history to ask.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] &&
    epoch=$(git -C "$here" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
    export SOURCE_DATE_EPOCH=$epoch
fi

version=$(sed -n 's/^project(QuorlDezadur VERSION \([0-9.]*\) .*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || { echo "reproducible: no version in CMakeLists.txt" >&2; exit 2; }
name=QuorlDezadur-$version-win64.zip

# The throwaway certificate, one for both builds: an RSA key (its
# signatures repeat) and its certificate for code signing, in a PKCS#12
# file whose password is drawn afresh.
keys=$work/keys
mkdir -m 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" \
    -days 2 -subj "/CN=Quorl Dezadur throwaway test signer" \
    -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
    >/dev/null 2>&1
password="throwaway $(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$keys/password"
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" \
    -passout "file:$keys/password" -out "$keys/cert.p12"

# build FOLDER: copies the sources to FOLDER/src and builds them in
# FOLDER/build, with the archive unsigned in FOLDER/build/unsigned and signed
# in FOLDER/build/signed; prints the seconds it took.
build() {
    local top=$work/$1 began=$SECONDS
    mkdir -p "$top/src"
    tar -C "$here" --exclude=./.git --exclude='./build*' --exclude=__pycache__ -cf - . |
        tar -C "$top/src" -xf -
    if [ "${2:-}" = retouch ]; then
        find "$top/src" -exec touch {} +
    fi
    {
        cmake -S "$top/src" -B "$top/build" -DCMAKE_TOOLCHAIN_FILE="$top/src/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DQD_BUILD_TESTS=OFF
        cmake --build "$top/build" -j2
        cmake --build "$top/build" --target package
        mv "$top/build/release" "$top/build/unsigned"
        QD_SIGN_PKCS12=$keys/cert.p12 QD_SIGN_PASSWORD_FILE=$keys/password \
            cmake --build "$top/build" --target package
        mv "$top/build/release" "$top/build/signed"
    } >"$top/build.log" 2>&1 || {
        tail -n 40 "$top/build.log" >&2
        echo "reproducible: the build in $top failed" >&2
        return 1
    }
    echo $((SECONDS - began))
}

first=$(build one)
sleep 3
second=$(build a-second-folder-with-a-longer-name retouch)
echo "reproducible: $toolchain, builds of ${first} s and ${second} s"

rc=0
for file in dist/QuorlDezadur.exe {unsigned,signed}/{"$name",SHA256SUMS}; do
    a=$work/one/build/$file
    b=$work/a-second-folder-with-a-longer-name/build/$file
    if [ ! -f "$a" ] || [ ! -f "$b" ]; then
        echo "reproducible: $file is missing" >&2
        rc=1
    elif cmp -s "$a" "$b"; then
        echo "reproducible: $file is the same: $(stat -c %s "$a") bytes," \
            "sha256 $(sha256sum "$a" | cut -d' ' -f1)"
    else
        echo "reproducible: $file differs: $(stat -c %s "$a") and $(stat -c %s "$b") bytes," \
            "$(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ, the first at" \
            "$(cmp "$a" "$b" | sed 's/.*: //')" >&2
        rc=1
    fi
done
if [ "$rc" -eq 0 ]; then
    for kind in unsigned signed; do
        (cd "$work/one/build/$kind" && sha256sum --quiet -c SHA256SUMS) ||
            { echo "reproducible: SHA256SUMS does not match the $kind archive" >&2; rc=1; }
    done
    # The signed archive is another one, its program signed by the
    # certificate; no password or key text is in the builds or their logs.
    one=$work/one/build
    if cmp -s "$one/unsigned/$name" "$one/signed/$name"; then
        echo "reproducible: the signed archive is the unsigned one" >&2
        rc=1
    elif ! python3 -c 'import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("QuorlDezadur.exe"))' \
        "$one/signed/$name" >"$work/signed.exe" ||
        ! osslsigncode verify -CAfile "$keys/cert.pem" -in "$work/signed.exe" >/dev/null 2>&1; then
        echo "reproducible: the signed archive's program does not verify" >&2
        rc=1
    fi
    if grep -rlF -e "$password" -e "$(sed -n 2p "$keys/key.pem")" \
        "$work/one" "$work/a-second-folder-with-a-longer-name"; then
        echo "reproducible: a password or key text is in the files above" >&2
        rc=1
    fi
fi
exit "$rc"
