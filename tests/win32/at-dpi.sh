#!/bin/sh
# at-dpi.sh WINE DPI PROGRAM ARGS...: runs PROGRAM under WINE with the Wine
# prefix's screen at DPI pixels per inch (LogPixels, which a Wine program
# reads when it starts), then puts the previous setting back, so that the
# tests after this one see the screen as before.
wine=$1 dpi=$2
shift 2
key='HKCU\Control Panel\Desktop'
old=$("$wine" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" {print $3}')
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || { echo "cannot set LogPixels"; exit 1; }
"$wine" "$@"
rc=$?
if [ -n "$old" ]; then
    "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$(printf '%d' "$old")" /f >/dev/null 2>&1
else
    "$wine" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
fi
exit $rc
