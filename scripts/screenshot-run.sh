#!/usr/bin/env bash
# Start a program on the current X display, wait for its window "Pelvorin" and
# its first refresh, save a screenshot of the window, then stop the program.
# Usage: scripts/screenshot-run.sh [--wine] PROGRAM [ARGS...] SHOT.png
# The first refresh shows as the text the taskbar shows, "Ridi Zur : N Mb":
# by default in the window's _NET_WM_ICON_NAME (Qt); with --wine as the name of
# a window of its own (Wine maps the hidden owner window that carries the
# taskbar text to an X window of that name).
set -euo pipefail
wine=''
[[ ${1:-} == --wine ]] && { wine=1; shift; }
(($# >= 2)) || { echo "usage: $0 [--wine] PROGRAM [ARGS...] SHOT.png" >&2; exit 2; }
shot=${*: -1}
prog=("${@:1:$#-1}")
pid=''

stop() { [[ -z $pid ]] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true; }
trap stop EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM

# wait_for SECONDS WHAT CMD...: run CMD every 0.2 s until it succeeds; fail when
# the time is up or the program has exited.
wait_for() {
    local n=$(($1 * 5)) what=$2; shift 2
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            local rc=0; wait "$pid" || rc=$?; pid=''
            echo "screenshot-run: ${prog[*]} exited (code $rc) before $what" >&2; exit 1
        fi
        ((n-- > 0)) || { echo "screenshot-run: timed out waiting for $what" >&2; exit 1; }
        sleep 0.2
    done
}
# The largest visible window of that name: under Wine the tiny owner window
# carries the same name until the first refresh.
find_window() {
    local w best=0 WIDTH HEIGHT
    win=''
    for w in $(xdotool search --onlyvisible --name '^Pelvorin$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(WIDTH|HEIGHT)=')"
        ((WIDTH * HEIGHT > best)) && { best=$((WIDTH * HEIGHT)); win=$w; }
    done
    [[ -n $win ]]
}
refreshed() {
    if [[ -n $wine ]]; then
        xdotool search --name '^Ridi Zur' >/dev/null 2>&1
    else
        xprop -id "$win" _NET_WM_ICON_NAME 2>/dev/null | grep -q '= "Ridi Zur'
    fi
}

"${prog[@]}" &
pid=$!
wait_for 30 "its window \"Pelvorin\" appeared" find_window
wait_for 10 "the first refresh (\"Ridi Zur ...\")" refreshed
wait_for 5 "its window \"Pelvorin\" after the refresh" find_window
mkdir -p "$(dirname "$shot")"
import -window "$win" "$shot"
echo "$shot"
