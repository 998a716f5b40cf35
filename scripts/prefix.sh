#!/usr/bin/env bash
# Prepares a Wine prefix of the project's own: fonts, a virtual desktop with a
# taskbar, the classic look (no visual style, the classic button face and 3D
# shades) and a chosen screen density.
# Usage: WINEPREFIX=/some/dir scripts/prefix.sh [dpi]
# Needs DISPLAY only for programs started afterwards, not for this set-up.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix folder}"
dpi=${1:-96}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi

fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp -n /usr/share/wine/fonts/* "$fonts/" 2>/dev/null || true

# No visual style (ThemeManager): Windows draws the common controls of a
# program without a common-controls-6 manifest, such as its progress bar, the
# classic way, in blocks; Wine would draw them in its own theme.
# The classic 3D shades (Colors): the main window's picture draws its buttons
# in them, and the real buttons laid over it must match; Wine's own are
# lighter. As in the classic schemes, the light shade is the button face,
# which the tests can set apart (QD_BUTTONFACE).
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
printf -v hexdpi '%08x' "$dpi"
cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops\\Default]
"EnableShell"=dword:00000001

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]
"ThemeActive"="0"

[HKEY_CURRENT_USER\\Control Panel\\Colors]
"ButtonFace"="${QD_BUTTONFACE:-212 208 200}"
"ButtonHilight"="255 255 255"
"ButtonLight"="${QD_BUTTONFACE:-212 208 200}"
"ButtonShadow"="128 128 128"
"ButtonDkShadow"="64 64 64"

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:${hexdpi}
REG
wine reg import "$reg" </dev/null >/dev/null 2>&1
wineserver -w
