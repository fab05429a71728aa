#!/usr/bin/env bash
# The real program on the X display the harness gives (Xvfb with IceWM):
# its window, the application title in the icon name, and On Top / Normal.
# Usage: program_on_x11.sh PELVORIN. Exit 77 (skipped) without a display.
set -uo pipefail
prog=$1
[[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1 || { echo "no X display: skipped"; exit 77; }
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "no window manager: skipped"; exit 77; }

pid=''
cleanup() { [[ -z $pid ]] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# poll SECONDS CMD...: run CMD every 0.1 s until it succeeds.
poll() {
    local n=$(($1 * 10)); shift
    until "$@" >/dev/null 2>&1; do
        ((n-- > 0)) || return 1
        kill -0 "$pid" 2>/dev/null || fail "the program exited"
        sleep 0.1
    done
}

"$prog" &
pid=$!

find_window() { win=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Pelvorin$' 2>/dev/null | head -n1); [[ -n $win ]]; }
poll 20 find_window || fail "no visible window \"Pelvorin\""

info=$(xwininfo -id "$win")
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")
[[ $width == 207 && $height == 112 ]] || fail "client size ${width}x$height, not 207x112"
xprop -id "$win" WM_NAME | grep -q '= "Pelvorin"$' || fail "caption: $(xprop -id "$win" WM_NAME)"

# The title follows FreeMemory: "Ridi Zur : N Mb" in both icon-name properties.
icon_mib() { xprop -id "$win" "$1" | sed -n 's/.*= "Ridi Zur : \([0-9]*\) Mb"$/\1/p'; }
titled() { [[ -n $(icon_mib WM_ICON_NAME) && -n $(icon_mib _NET_WM_ICON_NAME) ]]; }
poll 10 titled || fail "icon name: $(xprop -id "$win" WM_ICON_NAME _NET_WM_ICON_NAME)"
# Both are written on every tick; read between two writes they may differ once.
same_names() { [[ $(icon_mib WM_ICON_NAME) == "$(icon_mib _NET_WM_ICON_NAME)" ]]; }
poll 2 same_names || fail "WM_ICON_NAME and _NET_WM_ICON_NAME differ"
shown=$(icon_mib _NET_WM_ICON_NAME)
avail_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
actual=$(((avail_kib + 512) / 1024))
drift=$((shown > actual ? shown - actual : actual - shown))
# Other programs run meanwhile: allow what a few ticks can move, 2% or 64 MiB.
allowed=$((actual / 50 > 64 ? actual / 50 : 64))
((drift <= allowed)) || fail "icon name says $shown Mb, /proc/meminfo $actual Mb"
xprop -id "$win" WM_NAME | grep -q '= "Pelvorin"$' || fail "the caption changed with the title"

position() { xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x "," y}'; }
before=$(position)
above() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }

# choose N: right click in the window, then the Nth menu item by keyboard.
choose() {
    xdotool mousemove --window "$win" 60 40 click 3
    sleep 0.5
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
}
not_above || fail "_NET_WM_STATE_ABOVE set before On Top"
choose 1
poll 5 above || fail "On Top did not set _NET_WM_STATE_ABOVE"
find_window || fail "the window disappeared after On Top"
[[ $(position) == "$before" ]] || fail "the window moved from $before to $(position) after On Top"
choose 2
poll 5 not_above || fail "Normal did not clear _NET_WM_STATE_ABOVE"
find_window || fail "the window disappeared after Normal"
[[ $(position) == "$before" ]] || fail "the window moved from $before to $(position) after Normal"
echo "ok: window $win, ${width}x$height, icon name $shown Mb (meminfo $actual Mb), On Top and Normal"
