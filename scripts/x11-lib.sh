# Helpers for the scripts that drive programs on an X display (sourced by
# bash scripts, never run): the display check, waiting until a condition
# holds or a deadline passes, and stopping what the script started, by PID,
# when it exits. The checks under tests/ source tests/lib/checks.sh, which
# sources this file and adds the helpers they share.
#
#   x11_require_display [--wm]  exit 77 (CTest's skip code) without a display
#                               (or without a window manager, with --wm)
#   x11_wm_up                   a window manager runs (_NET_SUPPORTING_WM_CHECK)
#   sni_host_registered         the StatusNotifierWatcher says a host (a
#                               panel's tray for StatusNotifierItems) is
#                               registered
#   poll SECONDS CMD...         run CMD until it succeeds; 1 at the deadline
#   wait_for SECONDS WHAT CMD...  the same, saying what it waited for on timeout
#   settled SECONDS CMD...      run CMD until it succeeds and prints the same
#                               output SETTLE_READS times in a row (default 3),
#                               SETTLE_GAP seconds apart (default 0.2); print
#                               that output; 1 at the deadline. For what a
#                               window manager may still be moving or drawing.
#   pointer_to [--window WIN] X Y  move the pointer to X,Y of the screen (or
#                               of WIN's client area) and wait until the X
#                               server reports it there; 1 if it never is.
#                               Before every click: the click lands there.
#   POLL_PID=PID                while set, poll fails at once if PID has ended
#   x11_track PID               stop PID (kill, then wait) when the script exits
#   x11_stop PID                stop it now; x11_forget PID once it was waited
#   x11_at_exit CMD             run CMD (a string) when the script exits
#   x11_tmpdir VAR [PREFIX]     a private temporary folder, removed at exit
#   x11_start CMD...            start the program under test: its PID in pid,
#                               tracked, and watched by poll (POLL_PID)
#   x11_visible NAME            the first visible window of $pid named NAME
#   x11_largest NAME [AREA]     the largest visible window named NAME, of any
#                               process, if it has AREA pixels or more (1)
#   x11_menu                    the window of the popup menu $pid shows (one
#                               the window manager leaves alone); 1 if none
#   x11_popup [--window WIN] X Y  right click at X,Y (pointer_to first) and wait
#                               until the menu is shown; 1 if it is not
#   x11_activate WIN [SECONDS]  ask the window manager to activate WIN, once a
#                               second, until it names WIN the active window
#                               (_NET_ACTIVE_WINDOW), 10 s unless told; 1 if not
#   fail MESSAGE                print "$FAIL_PREFIX: MESSAGE" (FAIL unless
#                               set) on stderr, then the files fail_show
#                               named, and exit 1. With FAIL_GOES_ON=1 (a
#                               check that runs every test and exits with
#                               $failed): print it on stdout, set failed=1
#                               and go on.
#   fail_show LABEL FILE [LINES]  fail shows FILE (its last LINES lines)
#                               under "--- LABEL:", where FILE exists
# At exit the steps run last first: what was started last stops first, so
# the clients go before the X server they talk to.
X11_SKIP=77

x11_require_display() {
    [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1 || { echo "no X display: skipped"; exit $X11_SKIP; }
    [[ ${1:-} != --wm ]] || x11_wm_up || { echo "no window manager: skipped"; exit $X11_SKIP; }
}
x11_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
sni_host_registered() {
    dbus-send --session --print-reply --reply-timeout=2000 --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

# name_mib NAME: the figure of a title "Ridi Zur : N Mb", empty for any other.
name_mib() { sed -n 's/^Ridi Zur : \([0-9]*\) Mb$/\1/p' <<<"$1"; }

# shell_eval JS: GNOME Shell's Eval of JS (the checks' extension lets it
# answer), its answer printed; true when the shell ran it.
shell_eval() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>&1) || return 1
    printf '%s\n' "$out"
    [[ $out == "(true, "* ]]
}

FAIL_PREFIX=FAIL FAIL_GOES_ON=''
# A script that stops at a failed command (set -e) says which, where its own
# fail would have said why: no check ends without a word. Only the script's
# own shell stops there: a command that fails inside a command substitution
# (a search that finds nothing, in a for list) stops nothing, and says nothing.
if [[ $- == *e* ]]; then
    set -E
    trap 'x11_err_rc=$?; ((BASH_SUBSHELL)) ||
        echo "${FAIL_PREFIX:-FAIL}: ${BASH_SOURCE[0]:-$0}:$LINENO: \"$BASH_COMMAND\" failed ($x11_err_rc)" >&2' ERR
fi
x11_fail_shows=()
fail_show() { x11_fail_shows+=("$1|${3:-}|$2"); }
fail() {
    if [[ -n $FAIL_GOES_ON ]]; then
        echo "$FAIL_PREFIX: $*"
        failed=1
        return 0
    fi
    echo "$FAIL_PREFIX: $*" >&2
    local show label lines
    for show in "${x11_fail_shows[@]}"; do
        label=${show%%|*} show=${show#*|} lines=${show%%|*} show=${show#*|}
        [[ -e $show ]] || continue
        echo "--- $label:" >&2
        if [[ -n $lines ]]; then tail -n "$lines" "$show" >&2; else cat "$show" >&2; fi
    done
    exit 1
}

# poll SECONDS CMD...: runs CMD (its output discarded) every 0.1 s until it
# succeeds; returns 1 once SECONDS have passed. The clock is EPOCHREALTIME
# in microseconds (its separator follows the locale).
POLL_PID=''
# Fails the script once the program that POLL_PID names has ended.
x11_watched_alive() {
    [[ -n $POLL_PID ]] && ! kill -0 "$POLL_PID" 2>/dev/null || return 0
    local rc=0
    wait "$POLL_PID" 2>/dev/null || rc=$?
    x11_forget "$POLL_PID"
    POLL_PID=''
    fail "the program exited (code $rc)"
    exit 1
}
poll() {
    local end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
    shift
    until "$@" >/dev/null 2>&1; do
        x11_watched_alive
        ((${EPOCHREALTIME//[!0-9]/} < end)) || return 1
        sleep 0.1
    done
}

# wait_for SECONDS WHAT CMD...: poll, saying what timed out.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    poll "$seconds" "$@" || { echo "${0##*/}: timed out waiting for $what" >&2; return 1; }
}

# settled SECONDS CMD...: a read that gives the same answer on consecutive
# reads a short time apart is taken as settled (a window manager's animation,
# a late repaint or a move in progress all change it between reads).
settled() {
    local end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000)) prev='' cur n=0
    shift
    while :; do
        if cur=$("$@" 2>/dev/null); then
            if ((n > 0)) && [[ $cur == "$prev" ]]; then
                ((++n))
            else
                n=1 prev=$cur
            fi
            ((n >= ${SETTLE_READS:-3})) && { printf '%s\n' "$cur"; return 0; }
        else
            n=0
        fi
        x11_watched_alive
        ((${EPOCHREALTIME//[!0-9]/} < end)) || return 1
        sleep "${SETTLE_GAP:-0.2}"
    done
}

# pointer_to [--window WIN] X Y: where a click is to land, confirmed. The
# position asked for and the one read back are both the screen's, so a
# point off the screen (clamped by the server) is never confirmed.
pointer_to() {
    local ox=0 oy=0
    if [[ ${1:-} == --window ]]; then
        read -r ox oy < <(xwininfo -id "$2" 2>/dev/null |
            awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
        [[ -n $ox && -n $oy ]] || { echo "${0##*/}: no window $2 to move the pointer into" >&2; return 1; }
        shift 2
    fi
    local x=$((ox + $1)) y=$((oy + $2))
    xdotool mousemove "$x" "$y" >/dev/null 2>&1
    poll 5 pointer_is "$x" "$y" || { echo "${0##*/}: the pointer is at $(pointer_at), not at $x,$y" >&2; return 1; }
}
pointer_at() { xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1,\2/p'; }
pointer_is() { [[ $(pointer_at) == "$1,$2" ]]; }

x11_steps=()
declare -A x11_live=()

x11_at_exit() { x11_steps+=("$1"); }

x11_track() {
    x11_live[$1]=1
    x11_at_exit "x11_stop $1"
}

x11_forget() { unset "x11_live[$1]"; }

# True while PID runs (a zombie, ended but not yet waited for, does not).
x11_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

x11_stop() {
    [[ -n ${1:-} && -n ${x11_live[$1]:-} ]] || return 0
    x11_forget "$1"
    kill "$1" 2>/dev/null || true
    # A TERM that reaches a child started a moment ago, before it runs its
    # program, is taken by this shell's own trap, copied into the child, and
    # lost when the program starts: it is sent again each second, and KILL
    # follows after 5 s.
    local i
    for ((i = 1; i <= 50; i++)); do
        x11_running "$1" || break
        sleep 0.1
        ((i % 10)) || kill "$1" 2>/dev/null || true
    done
    ! x11_running "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

x11_start() {
    "$@" &
    pid=$!
    x11_track "$pid"
    POLL_PID=$pid
}

x11_visible() { xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1; }
# Under Wine a program's tiny owner window may carry its form's name too.
x11_largest() {
    local w best=0 found='' WIDTH HEIGHT
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        WIDTH=0 HEIGHT=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
        ((WIDTH * HEIGHT > best)) && { best=$((WIDTH * HEIGHT)); found=$w; }
    done
    ((best >= ${2:-1})) && echo "$found"
}

x11_menu() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$w"; return 0; }
    done
    return 1
}
x11_popup() {
    pointer_to "$@" || return 1
    xdotool click 3
    wait_for 5 "the popup menu" x11_menu
}

# xdotool's own --sync gives up after some 15 s without saying so, and a
# window manager may refuse an activation (GNOME Shell while its overview
# holds its grab): the check needs the window really active. A request can
# also be lost: seen with IceWM and a Wine program whose window did not get
# the focus at its start (Wine's XSetInputFocus, answering IceWM's
# WM_TAKE_FOCUS, did not take; most likely IceWM's own focus change landed
# after it). IceWM then raised the window for the first activation request
# but sent it no WM_TAKE_FOCUS; the next request worked. So the request goes
# again each second the window is not active yet.
# x11_active_is WIN: the window manager names WIN active (the first item of
# _NET_ACTIVE_WINDOW; xfwm4 writes a second one).
x11_active_is() {
    local v
    v=$(xprop -root -notype -f _NET_ACTIVE_WINDOW 32x ' $0\n' _NET_ACTIVE_WINDOW 2>/dev/null) || return 1
    v=${v##* }
    [[ $v == 0x* ]] && ((v == $1))
}
x11_activate() {
    local seconds=${2:-10} i
    for ((i = 0; i < seconds; i++)); do
        xdotool windowactivate "$1" 2>/dev/null
        poll 1 x11_active_is "$1" && return 0
    done
    echo "${0##*/}: timed out waiting for window $1 to be active" >&2
    return 1
}

x11_tmpdir() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/${2:-x11}.XXXXXX")
    x11_at_exit "rm -rf '$dir'"
    printf -v "$1" %s "$dir"
}

# The steps run to the end even when another signal comes meanwhile (a
# second Ctrl-C, a harness that sends TERM twice): a cleanup cut short left
# the X server, the session bus and kded5 running.
x11_cleanup() {
    local i
    trap '' HUP INT TERM
    for ((i = ${#x11_steps[@]} - 1; i >= 0; i--)); do eval "${x11_steps[i]}" || true; done
    x11_steps=()
}
trap x11_cleanup EXIT
trap "trap '' HUP INT TERM; exit 129" HUP
trap "trap '' HUP INT TERM; exit 130" INT
trap "trap '' HUP INT TERM; exit 143" TERM
