# Sourced by the scripts that need an X server of their own.
#
# QD_DISPLAYS, "FIRST-LAST" (default 100-199), is the range of X displays
# that the test sessions and the servers their tests start take theirs from,
# each the first one free; set it to keep clear of displays that are used
# otherwise. The end-to-end tests read the same setting (test_monitors.py's
# nested server), which a session passes on to them.
# display_range: sets `first_display` and `last_display` from QD_DISPLAYS;
# returns 1, saying why, when it is not such a range.
display_range() {
    local range=${QD_DISPLAYS:-100-199}
    first_display=${range%%-*} last_display=${range#*-}
    case $first_display,$last_display in
        ,* | *, | *[!0-9,]*) ;;
        *) [ "$range" = "$first_display-$last_display" ] &&
            [ "$first_display" -le "$last_display" ] && return 0 ;;
    esac
    echo "QD_DISPLAYS is a range of X displays such as 100-199, not $range" >&2
    return 1
}

# start_xvfb FIRST LAST LOG: starts Xvfb on the first display of FIRST..LAST
# that it can have and sets `display` (":N") and `xvfb_pid`; returns 1 when
# it could have none. Xvfb gives up on a display that is taken, and names the
# display on the file descriptor once it is ready on it; Xvfb's output goes
# to LOG. Stopping it (kill "$xvfb_pid") is the caller's.
start_xvfb() {
    local first=$1 last=$2 log=$3 ready n
    ready=$(mktemp)
    display="" xvfb_pid=""
    for n in $(seq "$first" "$last"); do
        : >"$ready"
        Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" \
            </dev/null >"$log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            if [ "$(cat "$ready")" = "$n" ]; then
                display=:$n
                rm -f "$ready"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    rm -f "$ready"
    return 1
}
