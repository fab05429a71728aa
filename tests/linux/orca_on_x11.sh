#!/usr/bin/env bash
# The real program as Orca, the screen reader, speaks it: a private session
# bus with the accessibility bus, Orca started with a silent speech server
# of this check's own (orca_run.py, silent_speech.py), then the program;
# orca_check.py reads what Orca says from its debug log while xdotool types.
# Usage: orca_on_x11.sh PELVORIN, or orca_on_x11.sh --release KEEPALIVEAPP:
# the real main window on the system's memory, its log of the release
# (tests/alive/KeepAliveApp.cpp) read by orca_release_check.py, which has
# Orca's review keys answered during a 3000 MiB release. Exit 77 (skipped)
# without a display or without Orca.
set -uo pipefail
args=("$@")
check=orca_check.py
if [[ $1 == --release ]]; then
    check=orca_release_check.py
    shift
fi
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
x11_require_display --wm
[[ -x /usr/bin/orca ]] || { echo "orca is not installed (deps/debian-packages.txt, group checks)"; exit 77; }
if [[ -z ${PELVORIN_A11Y_SESSION:-} ]]; then
    # A session bus of this test's own, ended with it.
    exec env PELVORIN_A11Y_SESSION=1 dbus-run-session -- bash "$0" "${args[@]}"
fi

x11_tmpdir work orca
# Orca keeps settings and caches under HOME and the XDG folders: private ones.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
a11y_on

log=$work/orca.log
/usr/bin/python3 "$here/orca_run.py" "$work/prefs" "$log" </dev/null >"$work/orca.out" 2>&1 &
x11_track $!
fail_show "Orca's output" "$work/orca.out" 20
wait_for 30 "Orca to start" grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$log" || fail "Orca did not start"

if [[ $check == orca_check.py ]]; then
    x11_start "$prog"
    wait_for 20 "a visible window \"Pelvorin\"" find_main || exit 1
    /usr/bin/python3 "$here/orca_check.py" "$pid" "$win" "$log" || fail "what Orca says (above)"
    echo "ok: Orca speaks the amount box"
else
    applog=$work/app.log
    : >"$applog"
    x11_start "$prog" "$applog" real
    wait_for 20 "a visible window \"Pelvorin\"" find_main || exit 1
    /usr/bin/python3 "$here/orca_release_check.py" "$pid" "$log" "$applog" || fail "what Orca says (above)"
    echo "ok: Orca answers its review keys during a release"
fi
