#!/usr/bin/env bash
# Runs every test suite (unit, component and end-to-end) on this machine.
#
# As root: installs what is missing and builds (setup.sh), checks the
# sources' format (format.sh) and runs the benchmark report's tests, then
# runs ctest in a test session of the run's own (scripts/session.sh): as the
# unprivileged user qdtest, because Wine enforces read-only attributes and
# folder permissions only for such a user, with an Xvfb display, a Wine
# prefix, a wineserver and a small drive for the disk-full tests. All of them
# are stopped at the end, also when a test fails or the script is
# interrupted.
#
# Usage: [QD_COMPILER=clang] [QD_TEST_JOBS=n] bash scripts/test.sh [extra ctest arguments,
#        e.g. -R e2e]
# The suites run on GCC's build (build/), or on clang's (build-clang/) with
# QD_COMPILER=clang; setup.sh makes the one chosen. The tests that need no
# desktop run side by side, QD_TEST_JOBS at a time (default: the machine's
# cores); the desktop tests one at a time.
# GTEST_OUTPUT and QD_REQUIRE_FULL_DRIVE, when set, reach the test programs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
user=qdtest
began=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
    echo "test: run this as root (sudo bash scripts/test.sh): it installs packages" \
        "and runs the tests as the user $user" >&2
    exit 1
fi

work="" ctest_pid="" session=""

cleanup() {
    trap - EXIT INT TERM
    set +e
    if [ -n "$ctest_pid" ] && kill -0 "$ctest_pid" 2>/dev/null; then
        kill -TERM -- "-$ctest_pid" 2>/dev/null # its own process group: ctest and its tests
        wait "$ctest_pid" 2>/dev/null
    fi
    [ -n "$session" ] && QD_SESSION_DIR=$session bash "$here/scripts/session.sh" stop
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "test: interrupted" >&2; cleanup; exit 130' INT
trap 'echo "test: terminated" >&2; cleanup; exit 143' TERM

user=$(bash "$here/scripts/session.sh" user)
work=$(mktemp -d -t qd-test.XXXXXX)
chown "$user:" "$work" # ctest writes its logs there
chmod 755 "$work"

# The test user must read the sources (the end-to-end runner lies there) and
# write into the build tree (ctest's Testing folder, test discovery files).
# A checkout it cannot reach (one in root's home, say) is tested as a copy.
src=$here
if ! setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- \
    test -r "$here/tests/e2e/harness.py"; then
    src=$work/src
    echo "test: $user cannot read $here; testing a copy in $src"
    mkdir "$src"
    tar -C "$here" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
        tar -C "$src" -xf -
fi
case ${QD_COMPILER:-gcc} in
    gcc) build=$src/build ;;
    clang) build=$src/build-clang ;;
    *) echo "test: QD_COMPILER is gcc or clang, not $QD_COMPILER" >&2; exit 1 ;;
esac

bash "$src/scripts/setup.sh"
echo "test: set-up and build took $((SECONDS - began)) s"

# The sources follow .clang-format, and the own tests of the benchmark
# report, the test archive check and the rerun decision pass (they need no
# Wine); a failure of any fails the run, after the suites have run.
format_rc=0 bench_rc=0
bash "$src/scripts/format.sh" || format_rc=1
(cd "$src/bench" && python3 -m unittest -q) || bench_rc=1
(cd "$src/scripts" && python3 -B -m unittest -q test_archive_check test_reruns) || bench_rc=1

if [ "$src" = "$here" ]; then
    mkdir -p "$build/Testing"
    setfacl -R -m "u:$user:rwX" "$build" 2>/dev/null || chown -R "$user:" "$build"
else
    chown -R "$user:" "$src"
fi

# The session stops what it started if it cannot start; cleanup stops it
# otherwise.
session=$work/session
QD_SESSION_DIR=$session bash "$src/scripts/session.sh" start --build "$build" >/dev/null ||
    { echo "test: the test session did not start" >&2; exit 1; }

# Runs ctest as the test user, in a process group of its own that cleanup can
# stop with its tests; its exit code goes to $rc. Tests run side by side, as
# many as the machine has cores (QD_TEST_JOBS sets another number), except
# the desktop tests, which run alone, one at a time (tests/CMakeLists.txt).
test_jobs=${QD_TEST_JOBS:-$(nproc)}
case $test_jobs in
    '' | *[!0-9]* | 0) echo "test: QD_TEST_JOBS is a number of jobs, not $test_jobs" >&2; exit 1 ;;
esac
run_ctest() {
    rc=0
    QD_SESSION_DIR=$session setsid bash "$src/scripts/session.sh" exec \
        ctest --test-dir "$build" --output-on-failure -j"$test_jobs" --no-tests=error "$@" \
        </dev/null &
    ctest_pid=$!
    wait "$ctest_pid" || rc=$?
    ctest_pid=""
}

summary_of() {
    grep -E 'tests passed|No tests were found' "$1" | tail -n 1 || true
}

log=$work/ctest.log
ctest_began=$SECONDS
run_ctest --output-log "$log" "$@"
summary=$(summary_of "$log")
# A failed test runs once more only for a cause outside the test program that
# its output names (scripts/reruns.py); the run passes only if each such
# test passes then and nothing else failed.
if [ "$rc" -ne 0 ]; then
    mapfile -t picked < <(python3 -B "$src/scripts/reruns.py" pick --log "$log")
    if [ ${#picked[@]} -gt 0 ]; then
        numbers=()
        for line in "${picked[@]}"; do
            numbers+=("${line%%$'\t'*}")
            echo "test: runs once more: ${line#*$'\t'}"
        done
        # The same arguments, but the first run's JUnit report stays whole.
        again=()
        while [ $# -gt 0 ]; do
            if [ "$1" = --output-junit ]; then
                shift
                [ $# -gt 0 ] && shift
                continue
            fi
            again+=("$1")
            shift
        done
        rerun_log=$work/ctest-again.log
        run_ctest --output-log "$rerun_log" "${again[@]}" -I "0,0,0,$(IFS=,; echo "${numbers[*]}")"
        summary="$summary; once more: $(summary_of "$rerun_log")"
        # Each with its first and its second result; any other failure, or a
        # second failure of one of them, fails the run.
        rc=0
        settled=$(python3 -B "$src/scripts/reruns.py" settle --log "$log" --again "$rerun_log") ||
            rc=1
        while IFS= read -r line; do
            [ -n "$line" ] && echo "test: ran once more: $line"
        done <<<"$settled"
    fi
fi

echo "test: ${summary:-ctest printed no summary} (ctest took $((SECONDS - ctest_began)) s," \
    "all $((SECONDS - began)) s)"

# The test archive, run as a person on Windows runs it, must give the same
# verdicts as this ctest run gave (scripts/test-archive.sh); only on a run of
# every test of GCC's build, which is the build whose archive ships.
archive_rc=0
if [ $# -eq 0 ] && [ "${QD_COMPILER:-gcc}" = gcc ]; then
    archive_began=$SECONDS
    QD_SESSION_DIR=$session bash "$src/scripts/session.sh" exec \
        ctest --test-dir "$build" --show-only=json-v1 >"$work/ctest-tests.json"
    logs=(--log "$log")
    [ -f "${rerun_log:-}" ] && logs+=(--log "$rerun_log")
    python3 "$src/scripts/archive_check.py" ctest --tests "$work/ctest-tests.json" "${logs[@]}" \
        --out "$work/ctest-verdicts.json"
    bash "$src/scripts/test-archive.sh" "$build" "$work/ctest-verdicts.json" || archive_rc=1
    echo "test: the test archive's check took $((SECONDS - archive_began)) s"
fi
if [ "$format_rc" -ne 0 ]; then
    echo "test: the sources differ from .clang-format (listed above)" >&2
    [ "$rc" -ne 0 ] || rc=1
fi
if [ "$archive_rc" -ne 0 ]; then
    echo "test: the test archive's check failed (above)" >&2
    [ "$rc" -ne 0 ] || rc=1
fi
if [ "$bench_rc" -ne 0 ]; then
    echo "test: the benchmark report's or the archive check's own tests failed (above)" >&2
    [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
