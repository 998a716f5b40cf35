#!/usr/bin/env bash
# Checks the test archive (the build's `test-package` target) as a person on
# Windows would use it: unpacked into a folder of a fresh Wine prefix and run
# with `cmd /c run-tests.cmd`, once as the unprivileged test user with the
# small drive named (/full-drive Q:), once as root without it. Each run's
# test-report.txt must give the verdicts that ctest gave for the same
# programs (as root, a test may skip instead for a refusal that root does not
# meet or for the drive it was not given), the runner's exit code must say
# whether anything failed, the run must leave nothing behind but its report,
# and the runner's own test program (a failure and a hang made on purpose)
# must show both in its report.
#
# Usage (as root; scripts/test.sh runs it after its ctest run):
#   bash scripts/test-archive.sh BUILD CTEST_VERDICTS
# CTEST_VERDICTS is what `archive_check.py ctest` wrote for that ctest run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
verdicts=$2
version=$(sed -n 's/^project(QuorlDezadur VERSION \([0-9.]*\) .*/\1/p' "$here/CMakeLists.txt")
archive=$build/release/QuorlDezadur-$version-tests-win64.zip
selftest=$build/tests/runner/qd_runner_selftest.exe
[ -f "$archive" ] || { echo "test-archive: $archive is missing (the test-package target)" >&2; exit 1; }
[ -f "$selftest" ] || { echo "test-archive: $selftest is not built" >&2; exit 1; }

work=$(mktemp -d -t qd-archive.XXXXXX)
chmod 755 "$work"
session=""
cleanup() {
    set +e
    [ -n "$session" ] && QD_SESSION_DIR=$session bash "$here/scripts/session.sh" stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "test-archive: interrupted" >&2; exit 130' INT
trap 'echo "test-archive: terminated" >&2; exit 143' TERM

in_session() { QD_SESSION_DIR=$session bash "$here/scripts/session.sh" exec "$@"; }

# The files under a folder, one line each, for what a run may leave behind.
listing() { (cd "$1" && find . | LC_ALL=C sort); }

# run_archive USER MODE [runner options]: a session of USER's own, the archive
# unpacked into C:\qd-tests of its prefix, run-tests.cmd run there; checks
# the report against ctest's verdicts.
rc=0
run_archive() {
    local user=$1 mode=$2 began=$SECONDS
    shift 2
    session=$work/session-$mode
    QD_SESSION_USER=$user QD_SESSION_DIR=$session \
        bash "$here/scripts/session.sh" start --build "$build" >/dev/null
    local prefix folder temp
    prefix=$(in_session printenv WINEPREFIX)
    temp=$(in_session printenv TMPDIR)
    folder=$prefix/drive_c/qd-tests
    cp "$archive" "$selftest" "$work/"
    chmod 644 "$work/$(basename "$archive")" "$work/$(basename "$selftest")"
    in_session python3 -m zipfile -e "$work/$(basename "$archive")" "$folder"
    local before after run_rc=0
    before=$(listing "$folder")
    in_session wine cmd /c 'C:\qd-tests\run-tests.cmd' /nopause "$@" \
        </dev/null >"$work/$mode.log" 2>&1 || run_rc=$?
    after=$(listing "$folder")
    if [ ! -f "$folder/test-report.txt" ]; then
        tail -n 40 "$work/$mode.log" >&2
        echo "test-archive ($mode): no test-report.txt (exit code $run_rc)" >&2
        rc=1
    else
        # The folder as unpacked, and the report; the temporary files gone.
        if [ "$after" != "$(printf '%s\n%s\n' "$before" ./test-report.txt | LC_ALL=C sort)" ]; then
            echo "test-archive ($mode): the run changed the folder:" >&2
            diff <(echo "$before") <(echo "$after") >&2 || true
            rc=1
        fi
        if compgen -G "$temp/qd-tests-*" >/dev/null ||
            compgen -G "$prefix/drive_c/users/*/Temp/qd-tests-*" >/dev/null; then
            echo "test-archive ($mode): the run's temporary folder is still there" >&2
            rc=1
        fi
        python3 "$here/scripts/archive_check.py" compare --report "$folder/test-report.txt" \
            --ctest "$verdicts" --mode "$mode" --rc "$run_rc" || {
            grep -E '^FAILED' "$folder/test-report.txt" >&2 || true
            rc=1
        }
        tail -n 1 "$folder/test-report.txt" | sed "s/^/test-archive ($mode): /"
    fi
    if [ "$mode" = root ]; then
        # The runner's own test program, through the same runner and folder.
        local seconds=5 self_rc=0
        in_session cp "$work/$(basename "$selftest")" "$folder/tests/"
        printf 'gtest %d tests\\%s\r\n' "$seconds" "$(basename "$selftest")" |
            in_session tee "$folder/selftest.txt" >/dev/null
        in_session wine cmd /c 'C:\qd-tests\run-tests.cmd' /nopause /list 'C:\qd-tests\selftest.txt' \
            /report 'C:\qd-tests\selftest-report.txt' </dev/null >"$work/selftest.log" 2>&1 ||
            self_rc=$?
        python3 "$here/scripts/archive_check.py" selftest --report "$folder/selftest-report.txt" \
            --rc "$self_rc" --seconds "$seconds" || rc=1
        if pgrep -f qd_runner_selftest >/dev/null; then
            echo "test-archive: the hung test program is still running" >&2
            rc=1
        fi
    fi
    echo "test-archive ($mode): $((SECONDS - began)) s"
    QD_SESSION_DIR=$session bash "$here/scripts/session.sh" stop
    session=""
}

run_archive qdtest user /full-drive Q:
run_archive root root
exit "$rc"
