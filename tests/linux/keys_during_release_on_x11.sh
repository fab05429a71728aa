#!/usr/bin/env bash
# A screen reader hears every key during a release: the real main window
# (KeepAliveApp, on the system's memory) releases 3000 MiB while keys are
# pressed on it one after another, and a keystroke listener registered as
# Orca registers its own (keystroke_listener.py) hears each of them within
# 0.3 s of its press. The program itself acts on none of them meanwhile.
# Usage: keys_during_release_on_x11.sh KEEPALIVEAPP. Exit 77 (skipped)
# without a display.
set -uo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
x11_require_display --wm
if [[ -z ${PELVORIN_A11Y_SESSION:-} ]]; then
    # A session bus of this test's own, ended with it.
    exec env PELVORIN_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
checks_named keys_during_release
bound=0.3

a11y_on
x11_tmpdir work keys
log=$work/app.log
heard=$work/heard.log
: >"$log"
: >"$heard"
/usr/bin/python3 "$here/keystroke_listener.py" "$heard" </dev/null >"$work/listener.out" 2>&1 &
x11_track $!
wait_for 20 "the keystroke listener" grep -qx ready "$heard" || fail "the listener did not start: $(cat "$work/listener.out")"

x11_start "$app" "$log" real
wait_for 20 "a visible window \"Pelvorin\"" find_main || exit 1
x11_activate "$win" || fail "the main window is not activated"

# Keys reach the listener through the program once it is on the bus.
heard_key() { grep -q " press $1 " "$heard"; }
reaches() {
    xdotool key --clearmodifiers "$1"
    poll 1 heard_key "$1"
}
wait_for 20 "a key heard through the program" reaches End || fail "no key reached the listener; it heard: $(tail -n 5 "$heard")"

logged() { grep -Eq "^[0-9]+ $1" "$log"; }
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 3000
xdotool key Return
wait_for 20 "the release to start" logged 'commit start' || exit 1

# One key after another while the release runs, each sent after its time
# is written down; a letter, which the amount box would take were it not
# dropped.
keys=(q w e r t y u i o p)
n=0
while ! logged 'commit (end|stopped|refused)'; do
    k=${keys[n % ${#keys[@]}]}
    echo "sent $k $(date +%s.%N)" >>"$log"
    xdotool key --clearmodifiers "$k"
    n=$((n + 1))
    ((n < 400)) || fail "the release did not end"
    sleep 0.2
done
wait_for 20 "the release to end" logged release || exit 1

# The keys sent between the start and the end of the commit, and for each
# the first press of it heard after it was sent, in order.
during=$(awk '/^[0-9]+ commit start/ { on = 1; next } /^[0-9]+ commit / { on = 0 } on && /^sent / { print $2, $3 }' "$log")
count=$(grep -c . <<<"$during")
say "$count keys pressed during the release"
((count >= 2)) || fail "fewer than 2 keys were pressed during the release (it took too little time)"
wait_for 5 "the last key heard" heard_key "$(tail -n1 <<<"$during" | cut -d' ' -f1)" || true
late=$(awk -v bound="$bound" '
    NR == FNR { key[NR] = $1; at[NR] = $2; n = NR; next }
    $2 == "press" { t[++m] = $1; s[m] = $3 }
    END {
        j = 1
        for (i = 1; i <= n; i++) {
            while (j <= m && !(s[j] == key[i] && t[j] >= at[i] - 0.001)) j++
            if (j > m) { printf "%s sent at %.3f never heard\n", key[i], at[i]; continue }
            if (t[j] - at[i] > bound) printf "%s heard %.3f s after it was sent\n", key[i], t[j] - at[i]
            j++
        }
    }' <(printf '%s\n' "$during") "$heard")
[[ -z $late ]] || fail "keys during the release reached the listener late or not at all:
$late"
say "ok: every key pressed during the release reached the keystroke listener within $bound s"
