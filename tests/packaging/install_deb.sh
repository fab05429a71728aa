#!/usr/bin/env bash
# The .deb installed on this machine as a user installs it: apt-get install
# ./pelvorin_*.deb, apt pulling in what it depends on. Then the desktop
# entry is what starts the program (gtk-launch, as a menu does): its Exec is
# /usr/bin/pelvorin, its icon is in the hicolor theme, and the window it
# opens has the entry's StartupWMClass, its figures (the same picture rules
# as the other window checks) and the program's icon in _NET_WM_ICON, equal
# to the installed PNGs. Last, apt-get purge removes every file dpkg -L
# listed. The package is purged again at the end, also when a check fails.
# This installs into the system: it runs only with PELVORIN_PACKAGES set
# (make test sets it to build/packages), as root or through sudo.
# Usage: install_deb.sh PIXEL_CHECK SHOTS. Exit 77 (skipped) without a display
# or without PELVORIN_PACKAGES.
set -uo pipefail
check=$1 shots=$2
id=example.pelvorin.Pelvorin
[[ -n ${PELVORIN_PACKAGES:-} ]] || { echo "installs a package system-wide; make test sets PELVORIN_PACKAGES: skipped"; exit 77; }
. "$(dirname "$0")/../lib/checks.sh"
x11_require_display

debs=("$PELVORIN_PACKAGES"/pelvorin_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "not one pelvorin_*.deb in $PELVORIN_PACKAGES: ${debs[*]}"
deb=$(realpath "${debs[0]}")
if ((EUID == 0)); then as_root=(); else as_root=(sudo -n); fi
# Another apt or dpkg may be at work on the machine: wait for its lock.
apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"; }
# A pelvorin installed before is somebody's: the test does not take it away.
dpkg-query -W -f='${Status}' pelvorin 2>/dev/null | grep -q 'ok installed' &&
    fail "pelvorin is installed already; this test installs and purges it"

x11_tmpdir tmp package
installed=0
purge_package() { ((installed)) && apt purge pelvorin >/dev/null 2>&1; }
x11_at_exit purge_package
# gtk-launch starts the program detached, so a copy whose window never came
# has no PID here: what runs /usr/bin/pelvorin at the end is the one this
# test installed and started (no other copy was installed).
stop_installed() {
    local p
    for p in $(pgrep -x pelvorin); do
        [[ $(readlink "/proc/$p/exe" 2>/dev/null) != /usr/bin/pelvorin ]] || kill "$p" 2>/dev/null
    done
    return 0
}
x11_at_exit stop_installed

installed=1
apt install "$deb" >"$tmp/apt.log" 2>&1 || fail "apt-get install $deb: $(tail -n 5 "$tmp/apt.log")"
dpkg-query -W -f='${Status} ${Version}\n' pelvorin
dpkg -L pelvorin >"$tmp/files"
for f in /usr/bin/pelvorin /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
    /usr/share/doc/pelvorin/copyright /usr/share/doc/pelvorin/changelog.gz /usr/share/man/man1/pelvorin.1.gz; do
    grep -qx "$f" "$tmp/files" && [[ -f $f ]] || fail "$f is not installed"
done
# Installing turns nothing on: no autostart entry, and for a user the
# installed program finds start at login off.
! grep -q '/autostart/' "$tmp/files" || fail "the package installs an autostart entry: $(grep /autostart/ "$tmp/files")"
status=$(env HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" /usr/bin/pelvorin --autostart status) &&
    [[ $status == "off: $tmp/config/autostart/pelvorin.desktop" ]] || fail "pelvorin --autostart status after install: $status"
for n in 16 24 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${n}x$n/apps/$id.png
    [[ -f $png && $(identify -format %wx%h "$png") == "${n}x$n" ]] || fail "no ${n}x$n icon at $png"
done

# What the desktop entry says, and that it resolves.
entry=/usr/share/applications/$id.desktop
key() { sed -n "s/^$1=//p" "$entry"; }
[[ $(key Exec) == pelvorin && $(command -v "$(key Exec)") == /usr/bin/pelvorin ]] ||
    fail "Exec=$(key Exec) resolves to \"$(command -v "$(key Exec)")\""
icon=$(key Icon)
[[ -f /usr/share/icons/hicolor/48x48/apps/$icon.png ]] || fail "Icon=$icon is not in the hicolor theme"

# Started through the entry; the window is the one with the entry's class.
gtk-launch "$id" >"$tmp/launch.log" 2>&1 || fail "gtk-launch $id: $(cat "$tmp/launch.log")"
find_installed() {
    win=$(xdotool search --all --onlyvisible --classname "^pelvorin\$" 2>/dev/null | head -n1)
    [[ -n $win ]]
}
poll 20 find_installed || fail "no visible window named pelvorin in its WM_CLASS"
pid=$(xprop -id "$win" _NET_WM_PID | sed -n 's/.* = //p')
x11_track "$pid"
[[ $(readlink "/proc/$pid/exe") == /usr/bin/pelvorin ]] || fail "the window is not /usr/bin/pelvorin's"
# The class the desktop entry names, which docks and shells match windows
# to entries by.
class=$(xprop -id "$win" WM_CLASS | sed -n 's/.* = "[^"]*", "\(.*\)"$/\1/p')
[[ $class == "$(key StartupWMClass)" ]] || fail "window class \"$class\", StartupWMClass=$(key StartupWMClass)"

# Its figures: once the first tick has written them, the picture of the
# client area by the rules every window check uses.
poll 10 titled || fail "no first tick: $(xprop -id "$win" WM_ICON_NAME)"
# The box opens with the proposal selected (drawn highlighted): a click in
# it places the caret, and the picture shows the box's own colours.
pointer_to --window "$win" 150 94 || fail "the pointer did not reach the box"
xdotool click 1
mkdir -p "$shots"
verdict=''
poll 30 picture_right "$check" main 96 "$win" "$shots/installed.png" "$tmp/main.ppm" ||
    fail "the installed program's window: $verdict"

# Its icon: each image in _NET_WM_ICON of a size the theme has is that PNG,
# pixel for pixel (both as 0xAARRGGBB). xprop reads 250 kB of a property
# unless told otherwise; the 256 px image alone is 256 kB.
xprop -len 4000000 -id "$win" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' >"$tmp/icon"
compared=0
while (($(wc -l <"$tmp/icon") >= 2)); do
    w=$(sed -n 1p "$tmp/icon") h=$(sed -n 2p "$tmp/icon")
    sed -n "3,$((2 + w * h))p" "$tmp/icon" >"$tmp/image"
    sed -i "1,$((2 + w * h))d" "$tmp/icon"
    png=/usr/share/icons/hicolor/${w}x$h/apps/$id.png
    [[ -f $png ]] || continue
    convert "$png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "%u\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }' >"$tmp/expected"
    cmp -s "$tmp/image" "$tmp/expected" || fail "the ${w}x$h image in _NET_WM_ICON differs from $png"
    compared=$((compared + 1))
done
((compared >= 4)) || fail "only $compared images in _NET_WM_ICON match the theme's sizes"
echo "window $win, pid $pid: figures and $compared icon sizes as installed"

kill "$pid" 2>/dev/null
poll 10 eval '! kill -0 '"$pid" || fail "pelvorin did not end on SIGTERM"
x11_forget "$pid"

# Taken away again: every file the package had is gone.
apt purge pelvorin >"$tmp/apt.log" 2>&1 || fail "apt-get purge: $(tail -n 5 "$tmp/apt.log")"
installed=0
# A folder may stay where another package has it too (/usr/bin, the icon
# theme's folders).
while read -r f; do
    if [[ -d $f && ! -L $f ]]; then
        dpkg -S "$f" >/dev/null 2>&1 || fail "the folder $f is left after the purge"
    elif [[ -e $f || -L $f ]]; then
        fail "$f is left after the purge"
    fi
done <"$tmp/files"
! dpkg-query -W -f='${Status}' pelvorin 2>/dev/null | grep -q installed || fail "still known to dpkg"
echo "installed, started from its desktop entry and purged: $(wc -l <"$tmp/files") paths"
