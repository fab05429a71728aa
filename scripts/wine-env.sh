#!/usr/bin/env bash
# Run CMD ARGS... with a fresh, private 64-bit Wine prefix and a persistent
# wineserver, then stop the server and delete the prefix; exit with CMD's code.
# Typical: scripts/wine-env.sh ctest --test-dir build/win64 --output-on-failure
# GUI programs need a display: run this inside scripts/xsession.sh.
set -euo pipefail
(($#)) || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
# Wine here runs without its preloader, which would reserve the fixed
# addresses Windows needs before anything else is mapped. With address
# randomisation the loader's heap now and then lands on one of them and the
# process dies in its start-up ("failed to map the shared user data",
# c0000018): a check then fails at once, or finds no window and skips.
# Without randomisation (inherited by every process started from here) the
# layout is the same each time. Where the system refuses that, run as is.
if [[ -z ${PELVORIN_WINE_NORANDOM:-} ]] && setarch -R true 2>/dev/null; then
    PELVORIN_WINE_NORANDOM=1 exec setarch -R "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
wine=/usr/lib/wine/wine64 # the 32-bit loader cannot run on these machines
wineserver=/usr/lib/wine/wineserver
# A prepared prefix is kept here and copied per run (cp -a ~1 s, a new one ~8 s).
template=${PELVORIN_WINE_TEMPLATE:-$(dirname "$here")/build/wine-prefix}

# Wine's errors only: a program that cannot start or dies in its start-up
# says why ("wine: failed to open ...", an unhandled exception), where with
# -all alone it ended with a bare exit code that CTest does not show.
export WINEDEBUG=-all,err+all WINEARCH=win64
# No Mono/Gecko download prompts during wineboot; no menu entries written
# into the user's HOME by winemenubuilder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wine-env.XXXXXX")
cmd_pid='' server_up=''

# To the end even when another signal comes meanwhile: a persistent server
# cut short of its -k stays for good. So the command gets KILL if it is
# still there 5 s after TERM.
cleanup() {
    trap '' HUP INT TERM
    if [[ -n $cmd_pid ]]; then
        local i
        kill "$cmd_pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do kill -0 "$cmd_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$cmd_pid" 2>/dev/null || true
        wait "$cmd_pid" 2>/dev/null || true
    fi
    # -k, not -w: -w never returns for a server started with -p.
    [[ -z $server_up ]] || "$wineserver" -k 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap "trap '' HUP INT TERM; exit 129" HUP
trap "trap '' HUP INT TERM; exit 130" INT
trap "trap '' HUP INT TERM; exit 143" TERM

# Start a persistent server for $WINEPREFIX and let wineboot bring up Wine's
# background services. Without -p every Wine process waits ~3 s for the server
# to linger out; without the warm-up those services inherit the caller's output
# pipe and the first test under CTest hangs. All output to a file or /dev/null
# so the daemonised server keeps no pipe of ours open.
# Either failing says so: a suite once ended at once with exit 1 and no word,
# most likely here (every other step prints why it failed).
start_wine() {
    mkdir -p "$WINEPREFIX" # wineserver -p needs the folder to exist
    "$wineserver" -p </dev/null >"$tmp/wineserver.log" 2>&1 ||
        { echo "wine-env: wineserver -p failed (exit $?) for $WINEPREFIX:" >&2; cat "$tmp/wineserver.log" >&2; exit 1; }
    server_up=1
    "$wine" wineboot </dev/null >/dev/null 2>&1 || { echo "wine-env: wineboot failed (exit $?) in $WINEPREFIX" >&2; exit 1; }
}

# Fonts: a new prefix has an empty C:\windows\Fonts, so every face falls back to
# one sans font. Wine's own fonts give MS Sans Serif and Tahoma; the Liberation
# fonts are metric-compatible stand-ins for the usual Windows faces (Wine would
# also find them through fontconfig; copies keep the prefix independent of it).
install_fonts() {
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/* /usr/share/fonts/truetype/liberation2/*.ttf "$fonts"/
    cat >"$tmp/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Courier New"="Liberation Mono"
"Lucida Console"="Liberation Mono"
"Roman"="Liberation Serif"
"Times New Roman"="Liberation Serif"
REG
    "$wine" regedit /S 'Z:'"${tmp//\//\\}"'\fonts.reg' </dev/null >/dev/null 2>&1
}

# The template is rebuilt when Wine or this script changes.
key="$("$wine" --version) $(md5sum <"$0")"
if [[ ! -f $template/.key || $(<"$template/.key") != "$key" ]]; then
    echo "wine-env: preparing a Wine prefix in $template" >&2
    export WINEPREFIX=$tmp/new
    start_wine
    install_fonts
    "$wineserver" -k 2>/dev/null || true # also writes the registry to disk
    server_up=''
    echo "$key" >"$WINEPREFIX/.key"
    mkdir -p "$(dirname "$template")"
    rm -rf "$template"
    # -T: if a parallel run got there first, keep its template (not one inside it).
    mv -T "$WINEPREFIX" "$template" 2>/dev/null || rm -rf "$WINEPREFIX"
fi

# One prefix and server per run: e.g. global atoms live in the server and would
# otherwise leak from one run into the next.
export WINEPREFIX=$tmp/prefix
cp -a "$template" "$WINEPREFIX"
start_wine

"$@" <&0 & # background: a signal reaches our trap at once
cmd_pid=$!
rc=0
wait "$cmd_pid" || rc=$?
cmd_pid=''
exit "$rc"
