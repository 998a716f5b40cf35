#!/usr/bin/env bash
# Checks the signed release archive (packaging/Sign.cmake) on the build that
# setup.sh makes, with a throwaway certificate that it makes with openssl:
#   - signed with a PEM certificate and key, with an encrypted PEM key and
#     its password file, and with a PKCS#12 file and its password file, the
#     archive is one and the same, and its SHA256SUMS matches it; the
#     program in it verifies against the certificate (osslsigncode verify),
#     not against another one, and not with one byte changed; everything
#     else in it is the unsigned archive's;
#   - the package end-to-end tests pass on it, in a test session as test.sh
#     runs them (QD_PACKAGE_SIGNED=1 makes them expect a signed program);
#   - a wrong password, a password missing, a key file missing, a
#     certificate without its key, a key that is not the certificate's and
#     a time-stamping server that does not answer each fail the packaging
#     with a message that names the problem, and leave no archive behind,
#     not even one an earlier run made;
#   - no password, key or certificate text lands in the build folder or in
#     cpack's output.
# cpack writes each archive into a folder of the run's own (cpack -B); only
# for the end-to-end tests does the signed archive stand in for the build's
# own, which is put back afterwards. Everything the run makes, the
# certificate included, is deleted at the end.
#
# Usage: sudo bash scripts/signing.sh   (as root, like test.sh: the session
#        runs as the unprivileged user qdtest)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
began=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
    echo "signing: run this as root (sudo bash scripts/signing.sh): it installs packages" \
        "and runs the package tests as the test user" >&2
    exit 1
fi

work="" src="" session="" restore="" ctest_pid=""
cleanup() {
    trap - EXIT INT TERM
    set +e
    if [ -n "$ctest_pid" ] && kill -0 "$ctest_pid" 2>/dev/null; then
        kill -TERM -- "-$ctest_pid" 2>/dev/null # its own process group: ctest and its tests
        wait "$ctest_pid" 2>/dev/null
    fi
    [ -n "$session" ] && QD_SESSION_DIR=$session bash "$src/scripts/session.sh" stop
    # The build's own archive and sums, as they were.
    [ -n "$restore" ] && cp -p "$work/unsigned/"* "$(dirname "$archive")/"
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "signing: interrupted" >&2; cleanup; exit 130' INT
trap 'echo "signing: terminated" >&2; cleanup; exit 143' TERM

user=$(bash "$here/scripts/session.sh" user)
work=$(mktemp -d -t qd-sign.XXXXXX)
chmod 755 "$work" # the test user reads the signed archive there

# As test.sh: a checkout the test user cannot read is tested as a copy.
src=$here
if ! setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- \
    test -r "$here/tests/e2e/harness.py"; then
    src=$work/src
    echo "signing: $user cannot read $here; testing a copy in $src"
    mkdir "$src"
    tar -C "$here" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
        tar -C "$src" -xf -
fi
build=$src/build
bash "$src/scripts/setup.sh" >"$work/setup.log" 2>&1 || {
    tail -n 40 "$work/setup.log" >&2
    echo "signing: setup.sh failed" >&2
    exit 1
}
archive=$(sed -n 's/^QD_PACKAGE_FILE:INTERNAL=//p' "$build/CMakeCache.txt")
name=$(basename "$archive")
[ -f "$archive" ] || { echo "signing: setup.sh made no $archive" >&2; exit 1; }

rc=0
ok() { echo "signing: ok: $*"; }
bad() {
    echo "signing: FAILED: $*" >&2
    rc=1
}

# The throwaway certificate: RSA (its signatures repeat, as a release's
# must), for code signing, valid from now for two days. The password is
# drawn afresh, so that finding it anywhere means it leaked.
keys=$work/keys
mkdir -m 700 "$keys"
certificate() { # KEY CERT SUBJECT
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1" -out "$2" -days 2 -subj "/CN=$3" \
        -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
        >/dev/null 2>&1
}
certificate "$keys/key.pem" "$keys/cert.pem" "Quorl Dezadur throwaway test signer"
certificate "$keys/other-key.pem" "$keys/other-cert.pem" "Someone else"
password="throwaway $(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$keys/password"
printf 'not the password\n' >"$keys/wrong-password"
openssl pkey -in "$keys/key.pem" -aes256 -passout "file:$keys/password" \
    -out "$keys/key-encrypted.pem"
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" \
    -passout "file:$keys/password" -out "$keys/cert.p12"

# pack FOLDER [NAME=VALUE...]: cpack makes the build's archive into
# $work/FOLDER with only the signing settings given; its output goes to
# $work/FOLDER.log. Returns cpack's status.
pack() {
    local out=$work/$1
    shift
    (cd "$build" && env -u QD_SIGN_CERT -u QD_SIGN_KEY -u QD_SIGN_PKCS12 \
        -u QD_SIGN_PASSWORD_FILE -u QD_SIGN_TIMESTAMP_URL "$@" \
        cpack --config CPackConfig.cmake -B "$out") >"$out.log" 2>&1
}

# One certificate in three forms gives one archive.
forms=(
    "pem QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/key.pem"
    "pem-encrypted QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/key-encrypted.pem QD_SIGN_PASSWORD_FILE=$keys/password"
    "pkcs12 QD_SIGN_PKCS12=$keys/cert.p12 QD_SIGN_PASSWORD_FILE=$keys/password"
)
signed=$work/pem/$name
for line in "${forms[@]}"; do
    read -r -a form <<<"$line"
    if ! pack "${form[@]}"; then
        tail -n 20 "$work/${form[0]}.log" >&2
        bad "${form[0]}: cpack failed"
    elif ! grep -q 'Signed QuorlDezadur.exe' "$work/${form[0]}.log"; then
        bad "${form[0]}: cpack did not sign"
    elif ! (cd "$work/${form[0]}" && sha256sum --quiet -c SHA256SUMS); then
        bad "${form[0]}: SHA256SUMS does not match the signed archive"
    elif ! cmp -s "$signed" "$work/${form[0]}/$name"; then
        bad "${form[0]}: the archive differs from the one signed with the PEM files"
    else
        ok "${form[0]}: signed, $(stat -c %s "$work/${form[0]}/$name") bytes," \
            "sha256 $(cut -d' ' -f1 "$work/${form[0]}/SHA256SUMS")"
    fi
done
[ -f "$signed" ] || { echo "signing: no signed archive to check further" >&2; exit 1; }

# The program in it, signed and verified; the rest as in the unsigned one.
mkdir "$work/unpacked"
python3 - "$archive" "$signed" "$work/unpacked" <<'EOF' || bad "the signed archive's other entries"
import sys, zipfile
unsigned, signed = (zipfile.ZipFile(path) for path in sys.argv[1:3])
names = unsigned.namelist()
assert signed.namelist() == names, (signed.namelist(), names)
for name in names:
    same = unsigned.read(name) == signed.read(name)
    assert same == (name != "QuorlDezadur.exe"), name
signed.extract("QuorlDezadur.exe", sys.argv[3])
EOF
exe=$work/unpacked/QuorlDezadur.exe
if osslsigncode verify -CAfile "$keys/cert.pem" -in "$exe" >"$work/verify.log" 2>&1; then
    ok "the signed program verifies against the certificate"
else
    cat "$work/verify.log" >&2
    bad "the signed program does not verify against the certificate"
fi
if osslsigncode verify -CAfile "$keys/other-cert.pem" -in "$exe" >/dev/null 2>&1; then
    bad "the signed program verifies against a certificate that did not sign it"
fi
cp "$exe" "$work/changed.exe"
python3 -c 'import sys
p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[len(b) // 2] ^= 1
open(p, "wb").write(b)' "$work/changed.exe"
if osslsigncode verify -CAfile "$keys/cert.pem" -in "$work/changed.exe" >"$work/changed.log" 2>&1; then
    bad "the signed program verifies with one byte changed"
elif ! grep -Eq 'message digest.*MISMATCH' "$work/changed.log"; then
    cat "$work/changed.log" >&2
    bad "one byte changed fails verification, but not for its digest"
else
    ok "one byte changed fails verification"
fi

# Each failure: the packaging fails, says why, and an archive and sums that
# lay in its folder from an earlier run are gone.
failures=(
    "wrong-password|wrong password: the one in QD_SIGN_PASSWORD_FILE ($keys/wrong-password) does not open QD_SIGN_PKCS12|QD_SIGN_PKCS12=$keys/cert.p12 QD_SIGN_PASSWORD_FILE=$keys/wrong-password"
    "wrong-key-password|wrong password, or not a key: the password in QD_SIGN_PASSWORD_FILE ($keys/wrong-password) does not open QD_SIGN_KEY|QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/key-encrypted.pem QD_SIGN_PASSWORD_FILE=$keys/wrong-password"
    "no-password|QD_SIGN_PKCS12 ($keys/cert.p12) needs a password|QD_SIGN_PKCS12=$keys/cert.p12"
    "missing-key-file|QD_SIGN_KEY names $keys/absent.pem, which is not a file|QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/absent.pem"
    "no-key|QD_SIGN_CERT is set but QD_SIGN_KEY, its private key, is not|QD_SIGN_CERT=$keys/cert.pem"
    "not-its-key|QD_SIGN_KEY ($keys/other-key.pem) is not the private key of QD_SIGN_CERT|QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/other-key.pem"
    "no-time-stamp|QD_SIGN_TIMESTAMP_URL (http://127.0.0.1:9/) gave no time stamp|QD_SIGN_CERT=$keys/cert.pem QD_SIGN_KEY=$keys/key.pem QD_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/"
)
for line in "${failures[@]}"; do
    IFS="|" read -r what message settings <<<"$line"
    read -r -a settings <<<"$settings"
    mkdir "$work/$what"
    cp "$archive" "$(dirname "$archive")/SHA256SUMS" "$work/$what/"
    if pack "$what" "${settings[@]}"; then
        bad "$what: the packaging succeeded"
    elif ! tr -s ' \n' '  ' <"$work/$what.log" | grep -qF "$message"; then
        cat "$work/$what.log" >&2
        bad "$what: cpack's output does not say \"$message\""
    elif [ -e "$work/$what/$name" ] || [ -e "$work/$what/SHA256SUMS" ]; then
        bad "$what: an archive or SHA256SUMS was left in the output folder"
    else
        ok "$what: fails, and says so"
    fi
done

# No secret anywhere it could be read later: the password, a line of the
# keys' bodies, a line of the certificate's body (its PEM text; the signed
# program holds the certificate in binary, as a signature must).
secrets=(-e "$password")
for pem in key.pem key-encrypted.pem other-key.pem cert.pem; do
    secrets+=(-e "$(sed -n 2p "$keys/$pem")")
done
looked=("$build" "$work"/*.log)
for folder in "$work"/*/; do
    [ "$folder" = "$keys/" ] || looked+=("$folder")
done
leaks=$(grep -rlF "${secrets[@]}" "${looked[@]}" || true)
if [ -n "$leaks" ]; then
    bad "a password, key or certificate text is in: $leaks"
else
    ok "no password, key or certificate text in the build folder or cpack's output"
fi

# The package end-to-end tests on the signed archive, which stands in for
# the build's own meanwhile.
mkdir "$work/unsigned"
cp -p "$archive" "$(dirname "$archive")/SHA256SUMS" "$work/unsigned/"
restore=1
cp "$signed" "$archive"
cp "$work/pem/SHA256SUMS" "$(dirname "$archive")/SHA256SUMS"
if [ "$src" = "$here" ]; then
    mkdir -p "$build/Testing"
    setfacl -R -m "u:$user:rwX" "$build" 2>/dev/null || chown -R "$user:" "$build"
else
    chown -R "$user:" "$src"
fi
session=$work/session
QD_SESSION_DIR=$session bash "$src/scripts/session.sh" start --build "$build" >/dev/null ||
    { echo "signing: the test session did not start" >&2; exit 1; }
e2e_rc=0
QD_SESSION_DIR=$session setsid bash "$src/scripts/session.sh" exec env QD_PACKAGE_SIGNED=1 \
    ctest --test-dir "$build" --output-on-failure -j1 --no-tests=error -R '^e2e\.package_' \
    </dev/null >"$work/e2e.log" 2>&1 &
ctest_pid=$!
wait "$ctest_pid" || e2e_rc=$?
ctest_pid=""
if [ "$e2e_rc" -ne 0 ]; then
    cat "$work/e2e.log" >&2
    bad "the package end-to-end tests fail on the signed archive"
else
    ok "the package end-to-end tests on the signed archive: $(grep 'tests passed' "$work/e2e.log")"
fi

echo "signing: $([ "$rc" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - began)) s"
exit "$rc"
