#!/usr/bin/env bash
# A test session: what the test programs need around them, brought up once
# and kept until it is stopped, so that one test can run in seconds:
#   - an Xvfb display of its own (scripts/xvfb.sh);
#   - a Wine prefix of its own, copied from one that scripts/prefix.sh made
#     once for the session's user and that is made again only when prefix.sh
#     or Wine changes;
#   - that prefix's wineserver, kept running, with one first Wine process
#     that keeps the desktop alive and whose std streams are on /dev/null
#     (the services the first process starts inherit them, and ctest would
#     wait on them);
#   - a 1 MiB file system, mounted in the session's folder and mapped in the
#     prefix as drive Q:, that the disk-full tests fill.
# Started by root, the session runs as the unprivileged user qdtest (created
# if missing), because Wine enforces read-only attributes and folder
# permissions only for such a user; QD_SESSION_USER names another user
# (the benchmarks run theirs as the caller). Only root mounts the small drive.
#
# Usage:
#   bash scripts/session.sh start [--build DIR] [--keepalive EXE]
#       DIR is the build whose test probe keeps the desktop alive and tells
#       when it is up (default: build/); EXE is another Windows program that
#       keeps a hidden window when given the argument `keepalive` (it is not
#       waited for). Prints the session's environment.
#   bash scripts/session.sh env      the environment, as `export` lines
#   bash scripts/session.sh exec CMD [ARGS...]
#       runs CMD as the session's user, in the session's environment alone
#       (GTEST_OUTPUT and QD_REQUIRE_FULL_DRIVE pass through when set)
#   bash scripts/session.sh stop     stops everything the session started
#   bash scripts/session.sh user     makes the session's user if missing
# The session lives in QD_SESSION_DIR, by default a folder in /tmp of this
# checkout's own; another folder gives another session beside it. Its display
# is the first free one of QD_DISPLAYS (default 100-199, see xvfb.sh).
set -Eeuo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${QD_SESSION_DIR:-/tmp/qd-session-$(printf '%s' "$here" | sha256sum | cut -c1-12)}
state=$dir/state

say() { echo "session: $*" >&2; }

# The session's user: qdtest when root starts it, else the caller.
session_user() {
    if [ -n "${QD_SESSION_USER:-}" ]; then
        echo "$QD_SESSION_USER"
    elif [ "$(id -u)" -eq 0 ]; then
        echo qdtest
    else
        id -un
    fi
}

need_root() {
    if [ "$(id -u)" -ne 0 ] && [ "$(session_user)" != "$(id -un)" ]; then
        say "run this as root (sudo bash scripts/session.sh ...) for a session as $(session_user)"
        exit 1
    fi
}

load() {
    if [ ! -f "$state" ]; then
        say "no session in $dir (start one with: bash scripts/session.sh start)"
        exit 1
    fi
    # shellcheck source=/dev/null
    . "$state"
}

# The command prefix that runs as the session's user with its environment.
runner() {
    local extra=() name
    for name in GTEST_OUTPUT QD_REQUIRE_FULL_DRIVE; do
        if [ -n "${!name:-}" ]; then extra+=("$name=${!name}"); fi
    done
    mapfile -t environment <"$dir/env"
    if [ "$uid" = "$(id -u)" ]; then
        as_user=(env -i "${environment[@]}" "${extra[@]}")
    else
        as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups --
            env -i "${environment[@]}" "${extra[@]}")
    fi
}

# True once a process has ended (a zombie counts: the session's processes
# outlive the shell that started them, and nothing may reap them).
gone() {
    [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# When a process started, in clock ticks since the machine's start (its
# /proc stat's 22nd field, counted after the name, which may hold blanks);
# empty once it has gone.
started_at() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    set -- $stat
    echo "${20}"
}

# Ends a process of the session's, known by its id and the time it started,
# and waits up to 5 s for it to go. The id alone could name another process
# by then: the system hands the id of a process that has ended and been
# reaped to a later one (ids wrap, at 32,768 by default), and root's kill
# would end that one. (A session started before the time was recorded gives
# none.)
end() {
    if [ -n "$2" ] && [ "$(started_at "$1")" != "$2" ]; then return 0; fi
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do gone "$1" && return 0; sleep 0.1; done
}

print_env() {
    local line
    while IFS= read -r line; do
        printf 'export %s=%q\n' "${line%%=*}" "${line#*=}"
    done <"$dir/env"
}

stop() {
    [ -f "$state" ] || { rm -rf "$dir"; return 0; }
    # shellcheck source=/dev/null
    . "$state"
    set +e
    trap - ERR
    [ -n "${keep_pid:-}" ] && end "$keep_pid" "${keep_started:-}"
    if [ -n "${server_up:-}" ] && [ -f "$dir/env" ]; then
        runner
        "${as_user[@]}" wineserver -k >/dev/null 2>&1
        "${as_user[@]}" wineserver -w >/dev/null 2>&1
    fi
    [ -n "${xvfb_pid:-}" ] && end "$xvfb_pid" "${xvfb_started:-}"
    [ -n "${full_mounted:-}" ] && umount "$dir/full"
    rm -rf "$dir"
    set -e
}

ensure_user() {
    user=$(session_user)
    if ! id "$user" >/dev/null 2>&1; then
        useradd --create-home --shell /usr/sbin/nologin --comment "Quorl Dezadur tests" "$user"
    fi
}

# Records one more setting of the session (read back by `load`).
remember() { printf '%s=%q\n' "$1" "$2" >>"$state"; }

start() {
    need_root
    local build=$here/build keepalive="" probe=""
    while [ $# -gt 0 ]; do
        case $1 in
            --build) build=$2; shift 2 ;;
            --keepalive) keepalive=$2; shift 2 ;;
            *) say "unknown option $1"; exit 2 ;;
        esac
    done
    if [ -z "$keepalive" ]; then
        probe=$build/tests/e2e/qd_probe.exe
        keepalive=$probe
    fi
    [ -f "$keepalive" ] || { say "$keepalive is not built"; exit 1; }
    if [ -f "$state" ]; then
        say "a session is running in $dir already (stop it first)"
        exit 1
    fi

    ensure_user
    uid=$(id -u "$user")
    gid=$(id -g "$user")
    home=$(getent passwd "$user" | cut -d: -f6)

    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 755 "$dir"
    chown "$uid:$gid" "$dir"
    : >"$state"
    trap 'say "start failed; stopping what it started"; stop; exit 1' ERR
    remember user "$user"
    remember uid "$uid"
    remember gid "$gid"
    mkdir "$dir/tmp"
    chown "$uid:$gid" "$dir/tmp"

    cat >"$dir/env" <<ENV
HOME=$home
USER=$user
LOGNAME=$user
LANG=C.UTF-8
PATH=/usr/local/bin:/usr/bin:/bin
TMPDIR=$dir/tmp
WINEPREFIX=$dir/wine
WINEARCH=win64
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
ENV
    [ "$uid" -eq 0 ] || echo "QD_REQUIRE_PERMISSIONS=1" >>"$dir/env"
    runner

    # The prefix: a copy of the user's own, made by prefix.sh once.
    local made=$home/.cache/quorldezadur/wine-96 marker settings
    marker=$made/.quorldezadur-ready
    settings="$(sha256sum "$here/scripts/prefix.sh" | cut -d' ' -f1) $(wine --version 2>/dev/null)"
    "${as_user[@]}" mkdir -p "$home/.cache/quorldezadur"
    (
        # One maker at a time; the others wait and copy what it made.
        trap - ERR
        flock 9
        if [ "$(cat "$marker" 2>/dev/null)" != "$settings" ]; then
            say "preparing the Wine prefix that sessions copy"
            rm -rf "$made"
            "${as_user[@]}" WINEPREFIX="$made" bash "$here/scripts/prefix.sh" 96
            printf '%s\n' "$settings" | "${as_user[@]}" tee "$marker" >/dev/null
        fi
        "${as_user[@]}" cp -a "$made" "$dir/wine"
    ) 9>"$home/.cache/quorldezadur/wine-96.lock"

    . "$here/scripts/xvfb.sh"
    display_range
    start_xvfb "$first_display" "$last_display" "$dir/xvfb.log" ||
        { say "no Xvfb on any display :$first_display-:$last_display (QD_DISPLAYS)"; false; }
    remember xvfb_pid "$xvfb_pid"
    remember xvfb_started "$(started_at "$xvfb_pid")"
    printf '%s\n' "DISPLAY=$display" "QD_DISPLAYS=$first_display-$last_display" >>"$dir/env"

    mkdir "$dir/full"
    if [ "$(id -u)" -eq 0 ] &&
        mount -t tmpfs -o "size=1m,mode=0755,uid=$uid,gid=$gid" tmpfs "$dir/full"; then
        remember full_mounted 1
        "${as_user[@]}" ln -sfn "$dir/full" "$dir/wine/dosdevices/q:"
        printf '%s\n' "QD_FULL_DRIVE=Q:" "QD_REQUIRE_FULL_DRIVE=1" >>"$dir/env"
    else
        say "no small file system could be mounted; the disk-full tests skip"
        rm -f "$dir/wine/dosdevices/q:"
    fi
    runner

    remember server_up 1
    # The server and the first process hold no stream of the caller's open.
    "${as_user[@]}" wineserver -p </dev/null >/dev/null 2>&1
    "${as_user[@]}" wine "$keepalive" keepalive </dev/null >/dev/null 2>&1 &
    remember keep_pid $!
    remember keep_started "$(started_at $!)"
    if [ -n "$probe" ]; then
        "${as_user[@]}" wine "$probe" wait --caption qd-keepalive 60000 </dev/null >/dev/null 2>&1 ||
            { say "the Wine desktop did not come up"; false; }
    fi
    trap - ERR
    say "up in $dir: Xvfb on $display, Wine prefix $dir/wine, running as $user"
    print_env
}

case ${1:-} in
    start) shift; start "$@" ;;
    env) load; print_env ;;
    exec)
        shift
        [ $# -gt 0 ] || { say "exec needs a command"; exit 2; }
        load
        runner
        exec "${as_user[@]}" "$@"
        ;;
    stop) need_root; stop ;;
    user) need_root; ensure_user; echo "$user" ;;
    *)
        echo "usage: bash scripts/session.sh start [--build DIR] [--keepalive EXE] | env |" \
            "exec CMD [ARGS...] | stop | user" >&2
        exit 2
        ;;
esac
