#!/usr/bin/env bash
# Run CMD ARGS... on a private virtual X display (Xvfb, 1280x800x24) with a
# real desktop: window manager, taskbar and system tray; exit with CMD's exit
# code. PELVORIN_DESKTOP tells CMD which desktop it runs on.
#   --desktop icewm          IceWM with its own taskbar and tray (the default)
#   --desktop xfce           xfwm4 + xfce4-panel (tasklist and systray) on a
#                            private session bus with xfconf
#   --desktop openbox-tint2  openbox + tint2 (taskbar and systray)
#   --desktop openbox-lxpanel  openbox + lxpanel (task bar and tray)
#   --desktop bare           no window manager at all (for a nested
#                            compositor that must get the pointer directly)
set -euo pipefail
desktop=icewm
if [[ ${1:-} == --desktop ]]; then desktop=${2:-}; shift 2 || true; fi
case $desktop in icewm | xfce | openbox-tint2 | openbox-lxpanel | bare) ;; *)
    echo "$0: unknown desktop '$desktop'" >&2; exit 2 ;;
esac
(($#)) || { echo "usage: $0 [--desktop icewm|xfce|openbox-tint2|openbox-lxpanel|bare] CMD [ARGS...]" >&2; exit 2; }
export PELVORIN_DESKTOP=$desktop
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11-lib.sh"
x11_tmpdir tmp xsession

# -displayfd: Xvfb picks a free display itself and writes its number to the fd
# (another Xvfb may already run here, so no fixed :99).
# -noreset: by default Xvfb resets when its last client (our xdpyinfo probe)
# leaves, and a client connecting during the reset is refused.
exec {fd}>"$tmp/display"
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset </dev/null >"$tmp/xvfb.log" 2>&1 &
x11_track $!
exec {fd}>&-
wait_for 10 "Xvfb to choose a display" grep -q . "$tmp/display" || { cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")
wait_for 10 "X server $DISPLAY" xdpyinfo

if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    # Qt warns on every start without one.
    export XDG_RUNTIME_DIR=$tmp/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

# The desktop gets its own HOME and config dirs so the user's settings neither
# change nor are used.
home=$tmp/home
mkdir -p "$home/.config"
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
log() { cat "$tmp"/*.log >&2; }

start_icewm() {
    # Its status monitors are turned off: they only add noise.
    mkdir -p "$home/.icewm"
    cat >"$home/.icewm/preferences" <<'PREFS'
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
PREFS
    # IceWM 3 has the taskbar and the system tray built into icewm itself
    # (icewm-session would only add background and sound helpers).
    HOME=$home ICEWM_PRIVCFG=$home/.icewm icewm </dev/null >"$tmp/icewm.log" 2>&1 &
    x11_track $!
}

start_xfce() {
    # xfwm4 and the panel keep their settings in xfconf, which the session
    # bus starts on demand with the bus's own environment.
    local xml=$home/.config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$xml"
    cp "$here/desktops/xfce4-panel.xml" "$xml/"
    exec {busfd}>"$tmp/bus"
    HOME=$home XDG_CONFIG_HOME=$home/.config dbus-daemon --session --nofork --nopidfile \
        --print-address="$busfd" </dev/null >"$tmp/dbus.log" 2>&1 &
    local bus_pid=$!
    x11_track $bus_pid
    # xfconfd is started by the bus on demand: it goes with the bus.
    x11_at_exit "pkill -P $bus_pid"
    exec {busfd}>&-
    wait_for 10 "the session bus" grep -q . "$tmp/bus" || { log; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")
    HOME=$home XDG_CONFIG_HOME=$home/.config xfwm4 --compositor=off </dev/null >"$tmp/xfwm4.log" 2>&1 &
    x11_track $!
    wait_for 10 "xfwm4" wm_up || { log; exit 1; }
    HOME=$home XDG_CONFIG_HOME=$home/.config xfce4-panel </dev/null >"$tmp/panel.log" 2>&1 &
    x11_track $!
}

start_openbox() {
    # The packaged configuration with one change: a window is not animated to
    # and from its taskbar button (animateIconify), so what a check reads
    # after a minimise or restore is the window where it stays, not a frame
    # of the animation. openbox names the file it loaded on the root window.
    local rc=$home/.config/openbox/rc.xml
    mkdir -p "${rc%/*}"
    sed 's|<animateIconify>yes</animateIconify>|<animateIconify>no</animateIconify>|' /etc/xdg/openbox/rc.xml >"$rc"
    grep -q '<animateIconify>no</animateIconify>' "$rc" ||
        { echo "$0: no animateIconify to switch off in /etc/xdg/openbox/rc.xml" >&2; exit 1; }
    HOME=$home XDG_CONFIG_HOME=$home/.config openbox --config-file "$rc" </dev/null >"$tmp/openbox.log" 2>&1 &
    x11_track $!
    wait_for 10 "openbox" wm_up || { log; exit 1; }
    ob_config() { xprop -root _OB_CONFIG_FILE | grep -qF "= \"$rc\""; }
    wait_for 10 "openbox to load $rc" ob_config || { xprop -root _OB_CONFIG_FILE >&2; log; exit 1; }
    case $1 in
    # Both panels start from their packaged default layout (taskbar and tray).
    tint2) HOME=$home XDG_CONFIG_HOME=$home/.config tint2 </dev/null >"$tmp/panel.log" 2>&1 & ;;
    lxpanel) HOME=$home XDG_CONFIG_HOME=$home/.config lxpanel --profile default </dev/null >"$tmp/panel.log" 2>&1 & ;;
    esac
    x11_track $!
}

case $desktop in
icewm) start_icewm ;;
xfce) start_xfce ;;
openbox-*) start_openbox "${desktop#openbox-}" ;;
esac
if [[ $desktop != bare ]]; then
    wait_for 10 "the window manager" wm_up || { log; exit 1; }
    # QSystemTrayIcon and Shell_NotifyIcon need a tray: the owner of _NET_SYSTEM_TRAY_S0.
    cc -O -o "$tmp/selection-owner" "$here/selection-owner.c" -lX11
    wait_for 20 "the system tray" "$tmp/selection-owner" _NET_SYSTEM_TRAY_S0 || { log; exit 1; }
fi

# In the background so that a signal reaches our trap at once; stdin is passed
# on explicitly (background jobs get /dev/null otherwise).
"$@" <&0 &
cmd_pid=$!
x11_track $cmd_pid
rc=0
wait "$cmd_pid" || rc=$?
x11_forget $cmd_pid
exit "$rc"
