#!/usr/bin/env bash
# Run CMD ARGS... on a private virtual X display (Xvfb, 1280x800x24) with a
# real desktop: window manager, taskbar and system tray; exit with CMD's exit
# code. PELVORIN_DESKTOP tells CMD which desktop it runs on.
#   --desktop icewm          IceWM with its own taskbar and tray (the default)
#   --desktop xfce           xfwm4 + xfce4-panel (tasklist and systray) on a
#                            private session bus with xfconf
#   --desktop openbox-tint2  openbox + tint2 (taskbar and systray)
#   --desktop openbox-lxpanel  openbox + lxpanel (task bar and tray)
#   --desktop gnome          GNOME Shell on X11, as installed: no taskbar,
#                            no tray (windows are found in its overview)
#   --desktop gnome-extensions  GNOME Shell with the AppIndicator (tray) and
#                            Dash to Panel (taskbar, apps not grouped)
#                            extensions
#   --desktop gnome-wayland  GNOME Shell on Wayland (headless, one virtual
#                            monitor of 1280x800), CMD on its XWayland: no
#                            Xvfb. Run in private mount and network
#                            namespaces (root needed), where XWayland is :0
#   --desktop gnome-wayland-extensions  the same with the AppIndicator
#                            extension (a tray in the top bar)
#   --desktop kde            KDE Plasma: kwin_x11, kded5, plasmashell and
#                            xembedsniproxy, as a Plasma session starts them
#   --desktop cinnamon       Cinnamon (its own window manager and panel)
#   --desktop mate           marco + mate-panel (window list and tray)
#   --desktop lxqt           openbox + lxqt-panel (task bar and tray)
#   --desktop bare           no window manager at all (for a nested
#                            compositor that must get the pointer directly)
# With PELVORIN_XSESSION_LOGS=DIR the session's own logs (Xvfb, buses,
# window manager, shell, panel) are copied into DIR when it ends.
# Every desktop but IceWM and the openbox ones runs on a private session bus;
# the big ones also get private XDG folders, software GL and their window
# animations and compositing effects off: a check looks at the program, not
# at an animation.
set -euo pipefail
desktop=icewm
if [[ ${1:-} == --desktop ]]; then desktop=${2:-}; shift 2 || true; fi
desktops='icewm|xfce|openbox-tint2|openbox-lxpanel|gnome|gnome-extensions|gnome-wayland|gnome-wayland-extensions|kde|cinnamon|mate|lxqt|bare'
case "|$desktops|" in *"|$desktop|"*) ;; *)
    echo "$0: unknown desktop '$desktop'" >&2; exit 2 ;;
esac
(($#)) || { echo "usage: $0 [--desktop $desktops] CMD [ARGS...]" >&2; exit 2; }
export PELVORIN_DESKTOP=$desktop
here=$(cd "$(dirname "$0")" && pwd)
[[ -z ${PELVORIN_XSESSION_LOGS:-} ]] || mkdir -p "$PELVORIN_XSESSION_LOGS"
# mutter takes no display number: its XWayland gets the first free one,
# judged by the lock files in /tmp and the sockets in /tmp/.X11-unix (and
# the abstract ones, which belong to the network namespace). So the Wayland
# session runs in mount and network namespaces of its own with a private
# /tmp, where nothing else holds :0, and the checks find XWayland there;
# nothing of it is seen from outside. The script runs again inside them.
wayland=''
if [[ $desktop == gnome-wayland* ]]; then
    wayland=1
    if [[ -z ${PELVORIN_XSESSION_UNSHARED:-} ]]; then
        case $here/:$PWD/ in /tmp/* | *:/tmp/*)
            echo "$0: the $desktop desktop covers /tmp with a private one: run it from outside /tmp" >&2
            exit 1
            ;;
        esac
        unshare --mount --net true ||
            { echo "$0: the $desktop desktop needs private mount and network namespaces (unshare -m -n: root)" >&2; exit 1; }
        PELVORIN_XSESSION_UNSHARED=1 exec unshare --mount --net --propagation private \
            "$BASH" "$here/xsession.sh" --desktop "$desktop" "$@"
    fi
    unset PELVORIN_XSESSION_UNSHARED
    # The logs' folder, kept open: /tmp is about to be covered.
    [[ -z ${PELVORIN_XSESSION_LOGS:-} ]] || exec {logs_fd}<"$PELVORIN_XSESSION_LOGS"
    mount -t tmpfs -o mode=1777 xsession-tmp /tmp || { echo "$0: could not mount a private /tmp" >&2; exit 1; }
    # Mode 1777, or mutter refuses it as not writable.
    mkdir /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
    # What the caller's display was does not apply inside.
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
fi
. "$here/x11-lib.sh"
x11_tmpdir tmp xsession
# PELVORIN_XSESSION_LOGS=DIR: the session's own logs (X server, bus, window
# manager, shell) are copied there when it ends, to be read after a run.
if [[ -n ${PELVORIN_XSESSION_LOGS:-} ]]; then
    logs=$PELVORIN_XSESSION_LOGS
    [[ -z ${logs_fd:-} ]] || logs=/proc/$$/fd/$logs_fd
    x11_at_exit "cp \"\$tmp\"/*.log '$logs'/ 2>/dev/null"
fi

# -displayfd: Xvfb picks a free display itself and writes its number to the fd
# (another Xvfb may already run here, so no fixed :99).
# -noreset: by default Xvfb resets when its last client (our xdpyinfo probe)
# leaves, and a client connecting during the reset is refused.
if [[ -z $wayland ]]; then
    exec {fd}>"$tmp/display"
    Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset </dev/null >"$tmp/xvfb.log" 2>&1 &
    x11_track $!
    exec {fd}>&-
fi
# A desktop starts helpers of its own (daemons that detach, services its bus
# starts, children of its shell): each inherits this marker, and whatever of
# them is left when the session ends is stopped by its PID before the X server.
export PELVORIN_XSESSION=$tmp
x11_at_exit sweep_session
sweep_session() {
    local p pids=()
    for p in /proc/[0-9]*; do
        p=${p#/proc/}
        [[ $p != "$$" && $p != "$BASHPID" ]] || continue
        grep -qzx "PELVORIN_XSESSION=$tmp" "/proc/$p/environ" 2>/dev/null && pids+=("$p")
    done
    stop_pids 2 "${pids[@]}"
}
if [[ -z $wayland ]]; then
    wait_for 10 "Xvfb to choose a display" grep -q . "$tmp/display" || { cat "$tmp/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$(head -n1 "$tmp/display")
    wait_for 10 "X server $DISPLAY" xdpyinfo
fi

if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    # Qt warns on every start without one.
    export XDG_RUNTIME_DIR=$tmp/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi

# The desktop gets its own HOME and config dirs so the user's settings neither
# change nor are used.
home=$tmp/home
mkdir -p "$home/.config"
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

# start_bus VAR NAME: a private bus (session configuration), its address
# exported in VAR. What it starts on demand (xfconfd, dconf, ...) goes with it.
start_bus() {
    local file=$tmp/$2.address fd pid
    exec {fd}>"$file"
    HOME=$home XDG_CONFIG_HOME=$home/.config dbus-daemon --session --nofork --nopidfile \
        --print-address="$fd" </dev/null >"$tmp/$2.log" 2>&1 &
    pid=$!
    x11_track $pid
    x11_at_exit "pkill -P $pid"
    exec {fd}>&-
    wait_for 10 "the $2 bus" grep -q . "$file" || { log; exit 1; }
    export "$1=$(head -n1 "$file")"
}

start_xfce() {
    # xfwm4 and the panel keep their settings in xfconf, which the session
    # bus starts on demand with the bus's own environment.
    local xml=$home/.config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$xml"
    cp "$here/desktops/xfce4-panel.xml" "$xml/"
    start_bus DBUS_SESSION_BUS_ADDRESS session
    HOME=$home XDG_CONFIG_HOME=$home/.config xfwm4 --compositor=off </dev/null >"$tmp/xfwm4.log" 2>&1 &
    x11_track $!
    wait_for 10 "xfwm4" x11_wm_up || { log; exit 1; }
    HOME=$home XDG_CONFIG_HOME=$home/.config xfce4-panel </dev/null >"$tmp/panel.log" 2>&1 &
    x11_track $!
}

# The big desktops: private XDG folders, software GL, one session bus.
# desk_start NAME [VAR=VALUE...] CMD...: a process of the desktop, tracked
# (env runs CMD in its own process: the PID tracked is CMD's).
desk_start() {
    local name=$1
    shift
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" LIBGL_ALWAYS_SOFTWARE=1 \
        "$@" </dev/null >"$tmp/$name.log" 2>&1 &
    ((${#desk_pids[@]})) || x11_at_exit desk_stop
    desk_pids+=($!)
}
desk_pids=()
# A check that restarts a process of the desktop on purpose (a panel, to see
# what the program does then) writes "OLD NEW" here: NEW is the desktop's
# from then on, stopped with the others, and OLD's end is no fault.
export XSESSION_REPLACED=$tmp/replaced
: >"$XSESSION_REPLACED"
desk_replaced() {
    local old new i
    while read -r old new; do
        for i in "${!desk_pids[@]}"; do
            if [[ ${desk_pids[$i]} == "$old" ]]; then desk_pids[$i]=$new; fi
        done
    done <"$XSESSION_REPLACED"
}
# All together (they would end one another's connections anyway); some
# (kded5) take no notice of SIGTERM: whatever is left after 3 s gets SIGKILL.
desk_stop() {
    desk_replaced
    stop_pids 3 "${desk_pids[@]}"
    local p
    for p in "${desk_pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
# stop_pids SECONDS PID...: SIGTERM, then SIGKILL for those alive at the deadline.
stop_pids() {
    local seconds=$1
    shift
    (($#)) || return 0
    kill "$@" 2>/dev/null || true
    pids_alive() { local p; for p in "$@"; do [[ ! -e /proc/$p ]] || grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null || return 0; done; return 1; }
    poll "$seconds" eval "! pids_alive $*" || kill -KILL "$@" 2>/dev/null || true
}

# GSettings from a key file in the private config folder, written before the
# desktop starts (no dconf needed): the shells read it like any backend.
gsettings_file() {
    export GSETTINGS_BACKEND=keyfile
    mkdir -p "$home/.config/glib-2.0/settings"
    cat >>"$home/.config/glib-2.0/settings/keyfile"
}
bus_has() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'; }

# start_gnome plain|extensions x11|wayland
start_gnome() {
    # The overview is left at once (it opens in it) and animations are off.
    # The checks' own extension opens the shell's Eval to them, so that they
    # read what the shell itself lists (its overview's windows).
    # On Wayland the extensions are the AppIndicator one alone: the tray in
    # the top bar (Dash to Panel would replace the top bar).
    local ext='' extdir=$home/.local/share/gnome-shell/extensions/pelvorin-checks@example.pelvorin
    case $1-$2 in
    extensions-x11) ext="'ubuntu-appindicators@ubuntu.com', 'dash-to-panel@jderose9.github.com', " ;;
    extensions-wayland) ext="'ubuntu-appindicators@ubuntu.com', " ;;
    esac
    mkdir -p "$extdir"
    cp "$here/desktops/gnome-checks/"* "$extdir/"
    gsettings_file <<KEYS
[org/gnome/shell]
enabled-extensions=[${ext}'pelvorin-checks@example.pelvorin']
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/mutter]
experimental-features=@as []
[org/gnome/shell/extensions/dash-to-panel]
group-apps=false
animate-appicon-hover=false
KEYS
    start_bus DBUS_SESSION_BUS_ADDRESS session
    # gnome-shell ends at once without a system bus; a private one will do.
    start_bus DBUS_SYSTEM_BUS_ADDRESS system
    if [[ $2 == x11 ]]; then
        desk_start gnome-shell XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME gnome-shell --x11 --replace
    else
        # Its own runtime folder (the Wayland socket, XWayland's
        # authority file), whatever CMD is given.
        mkdir -m 0700 "$tmp/shell-runtime"
        desk_start gnome-shell XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_RUNTIME_DIR="$tmp/shell-runtime" \
            gnome-shell --wayland --headless --virtual-monitor 1280x800
    fi
    wait_for 30 "gnome-shell on the bus" bus_has org.gnome.Shell || { log; exit 1; }
    # The shell shows its overview once its start is complete, and Dash to
    # Panel again as it starts: the start and every extension first, then
    # out of the overview, for good (the same answer on consecutive reads).
    enabled() {
        local uuid
        shell_eval 'Main.layoutManager._startingUp' | grep -qx "(true, 'false')" || return 1
        for uuid in pelvorin-checks@example.pelvorin ${ext//[\',]/}; do
            shell_eval "Main.extensionManager.lookup('$uuid').state" | grep -qx "(true, '1')" || return 1
        done
    }
    if ! wait_for 30 "gnome-shell's extensions" enabled; then
        # What the shell says of its start and of each extension, for the
        # one who reads why.
        shell_eval 'Main.layoutManager._startingUp' >&2
        for uuid in pelvorin-checks@example.pelvorin ${ext//[\',]/}; do
            shell_eval "(e => e ? e.state + ' ' + e.error : 'not found')(Main.extensionManager.lookup('$uuid'))" | sed "s/^/$uuid: /" >&2
        done
        log
        exit 1
    fi
    out_of_overview() {
        shell_eval 'Main.overview.hide(); Main.overview.visible || Main.overview.animationInProgress' |
            grep -qx "(true, 'false')" && echo out
    }
    settled 20 out_of_overview >/dev/null || { echo "$0: gnome-shell stays in its overview" >&2; log; exit 1; }
    [[ $2 == wayland ]] || return 0
    # The X display the shell started (XWayland) and its authority file, as
    # the shell hands them to the programs it starts.
    local display xauth
    display=$(shell_eval 'GLib.getenv("DISPLAY")' | sed -n "s/^(true, '\"\(.*\)\"')\$/\1/p")
    xauth=$(shell_eval 'GLib.getenv("XAUTHORITY")' | sed -n "s/^(true, '\"\(.*\)\"')\$/\1/p")
    [[ $display == :0 && -n $xauth ]] ||
        { echo "$0: gnome-shell's XWayland is display '$display' (authority '$xauth'), not :0" >&2; log; exit 1; }
    export DISPLAY=$display XAUTHORITY=$xauth
    wait_for 10 "XWayland on $DISPLAY" xdpyinfo || { log; exit 1; }
}

start_kde() {
    # As a Plasma session starts them, animations (kwin's effects, Plasma's
    # own) off.
    mkdir -p "$home/.config"
    cat >"$home/.config/kwinrc" <<'KWIN'
[Compositing]
Enabled=false
[Plugins]
slidingpopupsEnabled=false
KWIN
    cat >"$home/.config/kdeglobals" <<'GLOBALS'
[KDE]
AnimationDurationFactor=0
GLOBALS
    start_bus DBUS_SESSION_BUS_ADDRESS session
    export KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true XDG_CURRENT_DESKTOP=KDE
    desk_start kwin kwin_x11
    wait_for 20 "kwin_x11" x11_wm_up || { log; exit 1; }
    desk_start kded kded5
    desk_start plasmashell plasmashell
    desk_start xembedsniproxy xembedsniproxy
    wait_for 30 "the StatusNotifier watcher" bus_has org.kde.StatusNotifierWatcher || { log; exit 1; }
    # kded5 owns the watcher's name well before it answers there: under load
    # its first answer came only after D-Bus's 25 s reply timeout, and
    # xembedsniproxy, which registers each icon with the watcher as it docks
    # it, docked none meanwhile. Up once the watcher answers that a tray host
    # (plasmashell's) is registered.
    wait_for 60 "plasmashell's tray host, through the watcher" sni_host_registered || { log; exit 1; }
}

start_cinnamon() {
    gsettings_file <<'KEYS'
[org/cinnamon]
desktop-effects=false
desktop-effects-workspace=false
startup-animation=false
enabled-applets=['panel1:left:0:menu@cinnamon.org:0', 'panel1:left:1:grouped-window-list@cinnamon.org:1', 'panel1:right:0:systray@cinnamon.org:2', 'panel1:right:1:calendar@cinnamon.org:3']
[org/cinnamon/muffin]
desktop-effects=false
[org/gnome/desktop/interface]
enable-animations=false
KEYS
    start_bus DBUS_SESSION_BUS_ADDRESS session
    desk_start cinnamon XDG_CURRENT_DESKTOP=X-Cinnamon cinnamon --replace
}

start_mate() {
    gsettings_file <<'KEYS'
[org/mate/marco/general]
compositing-manager=false
reduced-resources=true
[org/mate/desktop/interface]
enable-animations=false
KEYS
    start_bus DBUS_SESSION_BUS_ADDRESS session
    export XDG_CURRENT_DESKTOP=MATE
    desk_start marco marco
    wait_for 20 "marco" x11_wm_up || { log; exit 1; }
    desk_start mate-panel mate-panel
}

start_lxqt() {
    start_bus DBUS_SESSION_BUS_ADDRESS session
    export XDG_CURRENT_DESKTOP=LXQt
    desk_start openbox openbox
    wait_for 20 "openbox" x11_wm_up || { log; exit 1; }
    # As startlxqt sets it, or the panel comes up empty.
    desk_start lxqt-panel XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share lxqt-panel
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
    wait_for 10 "openbox" x11_wm_up || { log; exit 1; }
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
gnome) start_gnome plain x11 ;;
gnome-extensions) start_gnome extensions x11 ;;
gnome-wayland) start_gnome plain wayland ;;
gnome-wayland-extensions) start_gnome extensions wayland ;;
kde) start_kde ;;
cinnamon) start_cinnamon ;;
mate) start_mate ;;
lxqt) start_lxqt ;;
esac
if [[ $desktop != bare ]]; then
    wait_for 20 "the window manager" x11_wm_up || { log; exit 1; }
fi
# The notification icons of both builds (Wine's shell docks its icons into
# the X tray too) need a tray: the owner of _NET_SYSTEM_TRAY_S0 (plain GNOME
# has none).
if [[ $desktop != bare && $desktop != gnome && $desktop != gnome-wayland ]]; then
    cc -O -o "$tmp/selection-owner" "$here/selection-owner.c" -lX11
    wait_for 30 "the system tray" "$tmp/selection-owner" _NET_SYSTEM_TRAY_S0 || { log; exit 1; }
fi

# In the background so that a signal reaches our trap at once; stdin is passed
# on explicitly (background jobs get /dev/null otherwise).
"$@" <&0 &
cmd_pid=$!
x11_track $cmd_pid
rc=0
wait "$cmd_pid" || rc=$?
x11_forget $cmd_pid
# A desktop process that ended during the run (a shell that crashed) makes
# every later check fail for a reason of its own: say so, with its log.
desk_replaced
for p in "${desk_pids[@]}"; do
    x11_running "$p" && continue
    echo "xsession: a process of the $desktop desktop ended during the run (pid $p)" >&2
    for f in "$tmp"/*.log; do
        echo "--- ${f##*/} (last lines)" >&2
        grep -v 'Buggy client' "$f" | tail -n 15 >&2
    done
    break
done
exit "$rc"
