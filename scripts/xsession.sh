#!/usr/bin/env bash
# Run CMD ARGS... on a private virtual X display (Xvfb, 1280x800x24) with IceWM
# as window manager, taskbar and system tray; exit with CMD's exit code.
set -euo pipefail
(($#)) || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
cmd_pid='' wm_pid='' xvfb_pid=''

stop() { [[ -z $1 ]] || { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }
cleanup() {
    # Clients before the server, or they die with "XIO: fatal IO error".
    stop "$cmd_pid"; stop "$wm_pid"; stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM

# wait_for SECONDS WHAT CMD...: run CMD every 0.1 s until it succeeds.
wait_for() {
    local n=$(($1 * 10)) what=$2; shift 2
    until "$@" >/dev/null 2>&1; do
        ((n-- > 0)) || { echo "xsession: timed out waiting for $what" >&2; return 1; }
        sleep 0.1
    done
}

# -displayfd: Xvfb picks a free display itself and writes its number to the fd
# (another Xvfb may already run here, so no fixed :99).
# -noreset: by default Xvfb resets when its last client (our xdpyinfo probe)
# leaves, and a client connecting during the reset is refused.
exec {fd}>"$tmp/display"
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset </dev/null >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {fd}>&-
wait_for 10 "Xvfb to choose a display" grep -q . "$tmp/display" || { cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")
wait_for 10 "X server $DISPLAY" xdpyinfo

if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    # Qt warns on every start without one.
    export XDG_RUNTIME_DIR=$tmp/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

# IceWM gets its own HOME and config dir so the user's settings neither change
# nor are used. Its status monitors are turned off: they only add noise.
mkdir -p "$tmp/home/.icewm"
cat >"$tmp/home/.icewm/preferences" <<'PREFS'
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
PREFS
# IceWM 3 has the taskbar and the system tray built into icewm itself
# (icewm-session would only add background and sound helpers).
HOME=$tmp/home ICEWM_PRIVCFG=$tmp/home/.icewm icewm </dev/null >"$tmp/icewm.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 "IceWM" wm_up || { cat "$tmp/icewm.log" >&2; exit 1; }
# QSystemTrayIcon and Shell_NotifyIcon need a tray: the owner of _NET_SYSTEM_TRAY_S0.
cc -O -o "$tmp/selection-owner" "$here/selection-owner.c" -lX11
wait_for 10 "the system tray" "$tmp/selection-owner" _NET_SYSTEM_TRAY_S0 || { cat "$tmp/icewm.log" >&2; exit 1; }

# In the background so that a signal reaches our trap at once; stdin is passed
# on explicitly (background jobs get /dev/null otherwise).
"$@" <&0 &
cmd_pid=$!
rc=0
wait "$cmd_pid" || rc=$?
cmd_pid=''
exit "$rc"
