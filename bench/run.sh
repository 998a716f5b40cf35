#!/usr/bin/env bash
# Measures the program against the platform's own references, in one run,
# and writes docs/performance.md from what it measured:
#   - start-up: launch to main window visible, against a bare Win32 program
#     with one empty window of the main window's size (bench/bare.cpp) and
#     against the program's own windows made by hand in plain Win32
#     (bench/handmade.cpp);
#   - the switch to the installer window: from OK pressed on the box that
#     "Install Mod" opens to the installer window visible, against the same
#     hand-made windows;
#   - the Install action's copy and the copy component's Execute on a 1 GiB
#     file, in-process, against their hand-written twins (the same system
#     calls with nothing of ours between), CopyFileA and the machine's cp,
#     page cache warm and (source evicted) cold, new target and existing;
#   - private bytes and working set with each window shown, against the bare
#     program;
#   - the size of the .exe against the picture it carries.
# Every comparison is interleaved (reference, subject, reference, ...; the
# launches take turns in an order that turns each round) and taken as a
# ratio of medians, because the machine may be busy with other work. The run gets an Xvfb display, a Wine prefix and a wineserver of its
# own; all of them, and its big files, go at the end, also on failure or
# interruption.
#
# Usage: bash bench/run.sh [build folder]     (default: build-bench)
# Environment knobs for quick trials (the committed report uses the
# defaults): QD_BENCH_STARTUP_ROUNDS, QD_BENCH_MEMORY_ROUNDS,
# QD_BENCH_COPY_ROUNDS, QD_BENCH_COPY_MIB, QD_BENCH_SWITCH_ROUNDS.
set -Eeuo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build-bench}
# Whole cycles of the orders (see in_turn): start-up 3 programs, the switch
# 2, the copies 6 kinds and the block-size rounds 3.
startup_rounds=${QD_BENCH_STARTUP_ROUNDS:-306}
memory_rounds=${QD_BENCH_MEMORY_ROUNDS:-7}
switch_rounds=${QD_BENCH_SWITCH_ROUNDS:-42}
copy_rounds=${QD_BENCH_COPY_ROUNDS:-24}
copy_mib=${QD_BENCH_COPY_MIB:-1024}
began=$SECONDS

say() { echo "bench: $*" >&2; }

work="" keep_pid="" server_pid="" child_pid="" session=""

cleanup() {
    trap - EXIT INT TERM ERR
    set +e
    if [ -n "$child_pid" ] && kill -0 "$child_pid" 2>/dev/null; then
        kill "$child_pid" 2>/dev/null
        wait "$child_pid" 2>/dev/null
    fi
    if [ -n "$keep_pid" ]; then
        kill "$keep_pid" 2>/dev/null
        wait "$keep_pid" 2>/dev/null
    fi
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    # The session's display, prefix and wineserver, and every Wine process of it.
    [ -n "$session" ] && QD_SESSION_DIR=$session bash "$here/scripts/session.sh" stop
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'say "failed (exit $?) at line $LINENO: $BASH_COMMAND"' ERR
trap 'say interrupted; cleanup; exit 130' INT
trap 'say terminated; cleanup; exit 143' TERM

# Runs a command in the background and waits for it, so that an interruption
# reaches the cleanup at once and the cleanup can end the command.
run() {
    "$@" &
    child_pid=$!
    local rc=0
    wait "$child_pid" || rc=$?
    child_pid=""
    return "$rc"
}

# --- what the run needs -------------------------------------------------------
packages=(cmake make g++-mingw-w64-x86-64 wine wine64 fonts-wine xvfb python3 strace time procps coreutils util-linux)
missing=()
for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        say "missing packages: ${missing[*]}; run this as root to install them"
        exit 1
    fi
    say "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- build --------------------------------------------------------------------
say "building into $build"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target QuorlDezadur qd_quorldata qd_bench >/dev/null

work=$(mktemp -d -t qd-bench.XXXXXX)
raw=$work/raw.txt
: >"$raw"
record() { echo "$*" >>"$raw"; }

# Windows path (drive Z: is the Unix root) of a path under the work folder.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# The programs run from copies in the work folder, so that the paths, and so
# the processes, are this run's own.
mkdir -p "$work/dist" "$work/bare" "$work/handmade" "$work/tools"
cp -r "$build/dist/." "$work/dist/"
cp "$build/bench/qd_bench_bare.exe" "$work/bare/"
cp "$build/bench/qd_bench_handmade.exe" "$work/handmade/"
cp "$build/bench/qd_bench_launch.exe" "$build/bench/qd_bench_copy.exe" "$work/tools/"
program=$work/dist/QuorlDezadur.exe
bare=$work/bare/qd_bench_bare.exe
handmade=$work/handmade/qd_bench_handmade.exe
launch=$work/tools/qd_bench_launch.exe
copier=$work/tools/qd_bench_copy.exe

# --- the machine --------------------------------------------------------------
record "machine cpus $(nproc)"
record "machine memory $(awk '/^MemTotal:/ {printf "%.0f", $2 * 1024}' /proc/meminfo)"
record "machine cpu $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
record "machine kernel $(uname -r)"
record "machine os $(. /etc/os-release && echo "$PRETTY_NAME")"
record "machine wine $(wine --version 2>/dev/null)"
record "machine compiler $(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo unknown)"
record "machine filesystem $(df -T "$work" | awk 'NR == 2 {print $2}')"
record "machine load $(cut -d' ' -f1-3 /proc/loadavg)"
record "machine date $(date -u +%Y-%m-%d)"

# --- X display, prefix, wineserver ------------------------------------------
# A session of the run's own, as the caller (scripts/session.sh): an Xvfb
# display, a Wine prefix and its wineserver, with the launcher's hidden window
# keeping the desktop alive.
session=$work/session
say "starting a session (display, Wine prefix, wineserver)"
QD_SESSION_DIR=$session QD_SESSION_USER=$(id -un) bash "$here/scripts/session.sh" start \
    --keepalive "$launch" >/dev/null
eval "$(QD_SESSION_DIR=$session bash "$here/scripts/session.sh" env)"
say "Xvfb on $DISPLAY, Wine prefix $WINEPREFIX"

# Every Wine process of the prefix goes with its server: the session's first
# process too, or the one started for the logging server below.
stop_server() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [ -n "$keep_pid" ]; then
        wait "$keep_pid" 2>/dev/null || true
        keep_pid=""
    fi
}

# --- sizes --------------------------------------------------------------------
record "size exe $(stat -c %s "$program")"
picture=$(wine "$launch" resource "$(winpath "$program")" BUTTONBAR </dev/null | tr -d '\r' | awk '{print $2}')
record "size picture $picture"
record "size picture_file $(stat -c %s "$here/assets/buttonbar.bmp")"

# --- start-up -----------------------------------------------------------------
say "start-up: $startup_rounds rounds, bare program, hand-made windows and program interleaved"
run wine "$launch" startup "$startup_rounds" 2 "$(winpath "$bare")" "$(winpath "$handmade")" \
    "$(winpath "$program")" </dev/null >"$work/startup.txt" 2>>"$work/launch.log"
tr -d '\r' <"$work/startup.txt" | awk 'BEGIN { split("bare handmade program", name) }
    $1 == "startup" { print "startup", name[$2 + 1], $3, $4, $5 }' >>"$raw"

# --- the switch to the installer window -------------------------------------
say "switch to the installer window: $switch_rounds rounds, hand-made windows and program interleaved"
run wine "$launch" switch "$switch_rounds" 1 "$(winpath "$handmade")" "$(winpath "$program")" \
    </dev/null >"$work/switch.txt" 2>>"$work/launch.log"
tr -d '\r' <"$work/switch.txt" | awk 'BEGIN { split("handmade program", name) }
    $1 == "switch" { print "switch", name[$2 + 1], $3, $4, $5 }' >>"$raw"

# --- memory -------------------------------------------------------------------
# The Unix process of a Windows program started by the launcher: its command
# line is the program's Windows path, which is this run's own.
unix_pid_of() {
    local want=$1 p cmd
    for p in /proc/[0-9]*; do
        cmd=$( { tr -d '\0' <"$p/cmdline"; } 2>/dev/null) || continue
        [ "${cmd#"$want"}" != "$cmd" ] && { echo "${p#/proc/}"; return 0; }
    done
    return 1
}

memory_run() { # name, exe, round, launcher option
    local name=$1 exe=$2 round=$3 opt=${4:-} line pid status
    coproc MEM { exec wine "$launch" memory "$(winpath "$exe")" $opt 2>>"$work/launch.log"; }
    child_pid=$MEM_PID
    while IFS= read -r -u "${MEM[0]}" line; do
        line=${line%$'\r'}
        set -- $line
        [ "${1:-}" = memory ] || continue
        pid=$(unix_pid_of "$(winpath "$exe")") || { say "no process for $exe"; exit 1; }
        status=$(awk '/^(VmRSS|RssAnon|RssFile|RssShmem):/ {printf " %s", $2}' "/proc/$pid/status")
        record "memory $name $2 $round $3 $4 $5$status"
        # The mappings of the first round with the main window shown: the
        # report compares the program's with the bare program's.
        if [ "$round" = 1 ] && [ "$2" = main ]; then
            awk -v n="$name-$2" '/^[0-9a-f]+-[0-9a-f]+ / {m = $6; if (m == "") m = "[anonymous]"
                    sub(/.*\//, "", m); if (m ~ /^SYSV/) m = "[shared memory]"}
                /^Rss:/ {rss[m] += $2} /^Anonymous:/ {anon[m] += $2}
                END {for (m in rss) if (rss[m] > 0) print "smaps", n, m, rss[m], anon[m]}' \
                "/proc/$pid/smaps" >>"$raw"
        fi
        echo go >&"${MEM[1]}"
    done
    wait "$child_pid" || { say "memory probe failed for $exe"; exit 1; }
    child_pid=""
}
say "memory: $memory_rounds rounds, bare program and program interleaved"
for round in $(seq 1 "$memory_rounds"); do
    memory_run bare "$bare" "$round"
    memory_run program "$program" "$round" --install
done

# --- copies -------------------------------------------------------------------
avail=$(df --output=avail -B1 "$work" | tail -n 1)
need=$(( (2 * copy_mib + 512) * 1024 * 1024 ))
[ "$avail" -ge "$need" ] || { say "need $need bytes free beside the work folder, have $avail"; exit 1; }
say "copies: a ${copy_mib} MiB file, $copy_rounds rounds per cache state"
src=$work/source.bin
dst=$work/target.bin
head -c $((copy_mib * 1024 * 1024)) /dev/urandom >"$src"
record "copy_bytes $(stat -c %s "$src")"

resident_pages() { fincore --bytes --noheadings --output RES "$1" 2>/dev/null | tr -d ' ' || echo -1; }

copy_once() { # cache, means, round
    local cache=$1 means=$2 round=$3 t0 t1 out
    rm -f "$dst"
    if [ "$cache" = replace ]; then
        # An existing target, as when the same file is installed again.
        head -c 65536 /dev/urandom >"$dst"
    fi
    sync
    if [ "$cache" = cold ]; then
        # Only the source's pages leave the page cache: nobody else's.
        dd if="$src" iflag=nocache count=0 status=none
        record "resident $cache $means $round $(resident_pages "$src")"
    fi
    # The processor time of the whole process (user and system) goes with
    # each copy: unlike the elapsed time, waiting for a busy processor does
    # not count in it.
    local timer=(/usr/bin/time -f "%U %S" -o "$work/cpu.txt")
    if [ "$means" = cp ]; then
        t0=$(date +%s%N)
        run "${timer[@]}" cp "$src" "$dst"
        t1=$(date +%s%N)
        [ "$(stat -c %s "$dst")" = "$(stat -c %s "$src")" ] || { say "cp made a short copy"; exit 1; }
        record "copy $cache cp $round $(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", (b - a) / 1e9}')"
    else
        out=$(run "${timer[@]}" wine "$copier" "$means" "$(winpath "$src")" "$(winpath "$dst")" \
            </dev/null | tr -d '\r') || { say "$means failed: $out"; exit 1; }
        record "copy $cache $means $round $(echo "$out" | awk '$1 == "copy" {print $3}')"
    fi
    record "cpu $cache $means $round $(awk '{printf "%.2f", $1 + $2}' "$work/cpu.txt")"
    if [ "$cache" = warm ] && [ ! -e "$work/compared-$means" ]; then
        touch "$work/compared-$means"
        cmp -s "$src" "$dst" || { say "$means: the copy differs from the source"; exit 1; }
    fi
    rm -f "$dst"
}

# Which of n kinds goes k-th in a round (from 1): the orders of a Williams
# design, as qd_bench_launch takes its programs (InTurn in bench/launch.cpp):
# over a cycle of n rounds (2n for an odd n) each kind goes as often in each
# place and comes right after each other kind as often.
in_turn() { # round, k, n
    local n=$3 cycle r j first
    cycle=$((n % 2 ? 2 * n : n))
    r=$((($1 - 1) % cycle))
    j=$((r < n ? $2 : n - 1 - $2))
    first=$((j % 2 ? (j + 1) / 2 : (n - j / 2) % n))
    echo $(((first + r % n) % n))
}

# Each round takes the six in turn (the two copies, their hand-written twins,
# CopyFileA and cp).
copy_kinds=(copyfile install installtwin execute executetwin cp)
copy_round() { # cache, round
    local n=${#copy_kinds[@]} i
    for ((i = 0; i < n; i++)); do copy_once "$1" "${copy_kinds[$(in_turn "$2" "$i" "$n")]}" "$2"; done
}

cat "$src" >/dev/null
record "resident warm all 0 $(resident_pages "$src")"
for round in $(seq 1 "$copy_rounds"); do copy_round warm "$round"; done

# The same, warm, onto a target that exists already (64 KiB of other data),
# which each copy empties and replaces.
for round in $(seq 1 "$copy_rounds"); do copy_round replace "$round"; done

# The same, onto an existing target, by nothing but a loop of ReadFile and
# WriteFile with the block sizes of CopyFileA under Wine, of the Install copy
# and of Execute: what the block size alone costs under Wine.
loop_round() { # round
    local sizes=(65536 61440 64000) i
    for i in 0 1 2; do copy_once replace "loop${sizes[$(in_turn "$1" "$i" 3)]}" "$1"; done
}
for round in $(seq 1 "$copy_rounds"); do loop_round "$round"; done

# The same copy by the machine's own dd with the block sizes of CopyFileA
# under Wine, of the Install copy and of Execute: what the block size alone
# costs here, without Wine; warm, and with the source evicted as for the cold
# copies.
dd_round() { # cache, round
    local sizes=(65536 61440 64000) i bs
    for i in 0 1 2; do
        bs=${sizes[$(in_turn "$2" "$i" 3)]}
        rm -f "$dst"
        sync
        [ "$1" = cold ] && dd if="$src" iflag=nocache count=0 status=none
        run /usr/bin/time -f "%e %U %S" -o "$work/time.txt" dd if="$src" of="$dst" bs="$bs" status=none
        record "dd $1 $bs $2 $(awk '{printf "%s %.2f", $1, $2 + $3}' "$work/time.txt")"
    done
}
for round in $(seq 1 "$copy_rounds"); do dd_round warm "$round"; done
for round in $(seq 1 "$copy_rounds"); do dd_round cold "$round"; done
rm -f "$dst"
cat "$src" >/dev/null # warm again for what follows

# How long each kind's slowest close takes on the whole file, warm, onto a
# new target: where a file system finishes work that it left for the close.
# Only close is traced (the others run untouched, through a seccomp filter).
for means in "${copy_kinds[@]}"; do
    rm -f "$dst"
    sync
    if [ "$means" = cp ]; then
        run strace -f -qq -T --seccomp-bpf -e trace=close -o "$work/strace.txt" cp "$src" "$dst"
    else
        run strace -f -qq -T --seccomp-bpf -e trace=close -o "$work/strace.txt" \
            wine "$copier" "$means" "$(winpath "$src")" "$(winpath "$dst")" </dev/null >/dev/null
    fi
    sed -nE 's/^[0-9]+ +close\(.*<([0-9.]+)>$/\1/p' "$work/strace.txt" |
        sort -g | tail -n 1 | awk -v m="$means" '{print "close", m, $1}' >>"$raw"
done
rm -f "$dst"

# Can the whole page cache be dropped here? Tried once; the cold rounds evict
# only the source file either way.
if (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    record "drop_caches allowed"
else
    record "drop_caches refused"
fi
for round in $(seq 1 "$copy_rounds"); do copy_round cold "$round"; done
rm -f "$src" "$dst"

# --- what each copy asks of the system, per call ---------------------------
say "system calls of each copy (strace, 16 MiB)"
small=$work/small.bin
head -c $((16 * 1024 * 1024)) /dev/urandom >"$small"
record "syscall_bytes $(stat -c %s "$small")"
for means in "${copy_kinds[@]}"; do
    rm -f "$dst"
    if [ "$means" = cp ]; then
        strace -f -qq -e trace=read,write,pread64,pwrite64,copy_file_range,sendfile,splice \
            -o "$work/strace.txt" cp "$small" "$dst"
    else
        strace -f -qq -e trace=read,write,pread64,pwrite64,copy_file_range,sendfile,splice \
            -o "$work/strace.txt" wine "$copier" "$means" "$(winpath "$small")" "$(winpath "$dst")" \
            </dev/null >/dev/null
    fi
    # Calls that moved at least 4 KiB: the copy's own transfers.
    sed -nE 's/^[0-9]+ +([a-z_0-9]+)\(.* = ([0-9]+)$/\1 \2/p' "$work/strace.txt" |
        awk -v m="$means" '$2 >= 4096 {n[$1 " " $2]++} END {for (k in n) print "syscall", m, k, n[k]}' \
            >>"$raw"
done
rm -f "$small" "$dst"

# --- what the start-up and the switch ask of the wineserver ----------------
# The launcher's arguments, under a wineserver that logs every request, with
# the launcher's hidden window keeping the desktop alive; the log is left in
# $work/server.log for bench/requests.py.
logged_launch() { # launcher arguments...
    stop_server
    wineserver -f -d2 2>"$work/server.log" &
    server_pid=$!
    sleep 0.5
    wine "$launch" keepalive </dev/null >/dev/null 2>&1 &
    keep_pid=$!
    run wine "$launch" "$@" </dev/null >/dev/null 2>&1
    stop_server
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

# One more launch of each program: how many requests each makes, and of what
# kind, before its window shows.
say "start-up requests (wineserver log)"
logged_launch startup 1 1 "$(winpath "$bare")" "$(winpath "$handmade")" "$(winpath "$program")"
python3 "$here/bench/requests.py" "$work/server.log" qd_bench_bare.exe=bare \
    qd_bench_handmade.exe=handmade QuorlDezadur.exe=program >>"$raw"

# And one more switch of each: what each asks from the press of the box's OK
# button until the installer window shows.
say "switch requests (wineserver log)"
logged_launch switch 1 0 "$(winpath "$handmade")" "$(winpath "$program")"
python3 "$here/bench/requests.py" --after-presses 2 "$work/server.log" \
    qd_bench_handmade.exe=switch-handmade QuorlDezadur.exe=switch-program >>"$raw"
rm -f "$work/server.log"

record "elapsed $((SECONDS - began))"
cp "$raw" "$build/bench/raw.txt" # the figures behind the report, kept with the build
mkdir -p "$here/docs"
python3 "$here/bench/report.py" "$raw" >"$here/docs/performance.md"
# And beside the report, for the tests of report.py (bench/test_report.py).
cp "$raw" "$here/bench/testdata/raw-latest.txt"
say "wrote docs/performance.md in $((SECONDS - began)) s"
