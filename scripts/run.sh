#!/usr/bin/env bash
# Installs what is missing, builds, and starts QuorlDezadur.exe under Wine on
# the current X display, from the dist folder. The program runs in a Wine
# prefix of its own (never ~/.wine): $QD_WINEPREFIX, by default
# ~/.local/share/quorldezadur-wine of the user it runs as. Under sudo it runs
# as the user who called sudo, whose display it is.
# Usage: sudo bash scripts/run.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    echo "run: no X display (DISPLAY is not set). Start this from a graphical" \
        "session, or start an X server and set DISPLAY to it." >&2
    exit 1
fi

bash "$here/scripts/setup.sh"

as_user=()
user_home=$HOME
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    as_user=(runuser -u "$SUDO_USER" --)
    user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
fi
export WINEPREFIX=${QD_WINEPREFIX:-$user_home/.local/share/quorldezadur-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The marker holds the checksum of the prefix.sh that prepared the prefix, so
# a prefix prepared by an older one is prepared again with the new settings.
marker=$WINEPREFIX/.quorldezadur-ready
settings=$(sha256sum "$here/scripts/prefix.sh" | cut -d' ' -f1)
if [ "$(cat "$marker" 2>/dev/null)" != "$settings" ]; then
    echo "run: preparing the Wine prefix $WINEPREFIX"
    env -u DISPLAY "${as_user[@]}" bash "$here/scripts/prefix.sh" 96
    printf '%s\n' "$settings" | "${as_user[@]}" tee "$marker" >/dev/null
fi

cd "$here/build/dist"
echo "run: starting QuorlDezadur.exe on $DISPLAY (Wine prefix $WINEPREFIX)"
exec "${as_user[@]}" wine QuorlDezadur.exe
