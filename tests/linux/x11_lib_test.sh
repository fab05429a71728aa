#!/usr/bin/env bash
# scripts/x11-lib.sh, the helpers every X11 script sources: the scripts skip
# (exit 77, as CTest is told) without a display; poll succeeds once its
# condition holds, gives up at its deadline and fails when the watched
# program ends; fail shows the files a check named, or goes on where the
# check asked it to; what a script started and tracked is stopped by its PID
# when the script ends, normally or by a signal, and nothing else is. And of
# tests/lib/checks.sh, what the checks read of TrayDemo's state lines.
# Usage: x11_lib_test.sh PROGRAM (any program the scripts could be given).
set -uo pipefail
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../../scripts/x11-lib.sh
checks=$here/../lib/checks.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/x11-lib-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # check WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what" >&2; failures=$((failures + 1)); fi
}

# Without a display every script that needs one is skipped, and says so.
skips=(
    "tests/tray/check-tray.sh $prog"
    "tests/tray/check-tray.sh --no-bus $prog"
    "tests/linux/program_on_x11.sh $prog"
    "tests/linux/about_on_x11.sh $prog"
    "tests/linux/gnome_wayland.sh program $prog"
    "tests/linux/dpi_on_x11.sh $prog $prog 144 $tmp/shots"
    "tests/packaging/install_deb.sh $prog $tmp/shots"
    "tests/win32/ontop_on_x11.sh /usr/lib/wine/wine64 $prog"
    "tests/tray/check-click-position.sh $prog $prog"
    "tests/tray/check-panel-restart.sh $prog"
    "tests/tray/check-lxqt-reachable.sh $prog"
    "tests/tray/check-icon-background.sh $prog"
)
for row in "${skips[@]}"; do
    read -r script args <<<"$row"
    rc=0
    # shellcheck disable=SC2086 # the arguments are words
    # (The package test looks for the display once it has packages to install.)
    out=$(env -u DISPLAY PELVORIN_PACKAGES="$tmp" bash "$here/../../$script" $args 2>&1) || rc=$?
    check "$script without a display: exit $rc, \"$out\"" [ "$rc" -eq 77 ] && [[ $out == *skipped* ]]
done

# run_lib BODY [LIB]: BODY in a bash that has sourced the library (LIB, or
# scripts/x11-lib.sh); its exit code and output go to $rc and $out.
run_lib() {
    rc=0
    out=$(bash -c ". '${2:-$lib}'; $1" 2>&1) || rc=$?
}

# poll: the condition becomes true on its third try.
run_lib "n=0; third() { n=\$((n + 1)); ((n >= 3)); }; poll 10 third && echo \"tries \$n\""
check "poll returns once the condition holds ($out)" test "$rc" -eq 0 -a "$out" = "tries 3"
run_lib "poll 1 false; echo \"gave up with \$?\""
check "poll gives up at the deadline ($out)" test "$out" = "gave up with 1"
run_lib "sh -c 'exit 3' & POLL_PID=\$!; x11_track \$POLL_PID; poll 30 false; echo 'poll returned'"
check "poll fails when the watched program ends ($rc: $out)" test "$rc" -eq 1 -a "$out" = "FAIL: the program exited (code 3)"
run_lib "x11_start sh -c 'exit 4'; poll 30 false; echo 'poll returned'"
check "x11_start: poll fails when the started program ends ($rc: $out)" test "$rc" -eq 1 -a "$out" = "FAIL: the program exited (code 4)"
run_lib "x11_start sleep 300; echo \$pid"
check "x11_start: the started program stops at exit ($out)" bash -c '[[ $1 =~ ^[0-9]+$ ]] && ! kill -0 "$1" 2>/dev/null' _ "$out"
run_lib "wait_for 1 'the moon' false || echo \"returned \$?\""
check "wait_for names what timed out ($out)" test "$out" = "bash: timed out waiting for the moon"$'\n'"returned 1"

# fail: the message, then each file fail_show named that exists (the last
# lines only where told), then exit 1; with FAIL_GOES_ON the message alone,
# on stdout, and the script goes on with failed=1.
printf 'one\ntwo\nthree\n' >"$tmp/shown"
run_lib "FAIL_PREFIX='check (case): FAILED'; fail_show whole '$tmp/shown'; fail_show missing '$tmp/none'
    fail_show tail '$tmp/shown' 1; fail 'on purpose'; echo 'fail returned'"
check "fail shows the files named ($rc: $out)" test "$rc" -eq 1 -a "$out" = \
    "check (case): FAILED: on purpose"$'\n'"--- whole:"$'\n'"one"$'\n'"two"$'\n'"three"$'\n'"--- tail:"$'\n'"three"
rc=0
out=$(bash -c ". '$lib'; failed=0 FAIL_GOES_ON=1; fail first; fail second; echo \"went on, failed=\$failed\"" 2>/dev/null) || rc=$?
check "fail with FAIL_GOES_ON reports on stdout and goes on ($rc: $out)" test "$rc" -eq 0 -a "$out" = \
    "FAIL: first"$'\n'"FAIL: second"$'\n'"went on, failed=1"

# settled: the answer printed once it is the same on SETTLE_READS reads in a
# row; one that keeps changing, or a read that fails, is never taken.
# (settled reads in a subshell: the reads are counted in a file.)
count="echo 0 >'$tmp/n'; read_n() { n=\$((\$(cat '$tmp/n') + 1)); echo \$n >'$tmp/n'; }"
run_lib "$count; next() { read_n; echo \$((n < 4 ? n : 4)); }; SETTLE_GAP=0.01 settled 10 next; echo \"reads \$(cat '$tmp/n')\""
check "settled waits for the answer to stop changing ($out)" test "$rc" -eq 0 -a "$out" = "4"$'\n'"reads 6"
run_lib "$count; flip() { read_n; echo \$((n % 2)); }; SETTLE_GAP=0.01 settled 1 flip || echo \"gave up with \$?\""
check "settled gives up on an answer that keeps changing ($out)" test "$out" = "gave up with 1"
run_lib "$count; gap() { read_n; echo same; ((n != 2)); }; SETTLE_GAP=0.01 settled 10 gap; echo \"reads \$(cat '$tmp/n')\""
check "settled counts again after a failed read ($out)" test "$rc" -eq 0 -a "$out" = "same"$'\n'"reads 5"
run_lib "SETTLE_READS=5 SETTLE_GAP=0.01 settled 10 echo still; echo done"
check "settled takes SETTLE_READS equal reads ($out)" test "$out" = "still"$'\n'"done"
run_lib "sh -c 'exit 5' & POLL_PID=\$!; x11_track \$POLL_PID; settled 30 date +%N; echo 'settled returned'"
check "settled fails when the watched program ends ($rc: $out)" test "$rc" -eq 1 -a "$out" = "FAIL: the program exited (code 5)"

# TrayDemo's state lines, as the checks get them: the taskbar entry as the
# program's tray reads it back ("entry hidden 0": on, 1: off, "?"
# otherwise), then the Windows program's visibility and style ("-" where
# the Linux program logs none); the Windows program's CR LF line ends
# dropped.
printf 'started\r\nstate: entry hidden 0 exstyle 65536 visible 1\r\nhide: entry hidden 1 exstyle 384 visible 0\r\nstate: entry hidden 2 exstyle 65664 visible 0\r\n' >"$tmp/log"
run_lib "log='$tmp/log'; demo_states; demo_state hide; demo_state_is hide off 0 && demo_state_is hide any 0 &&
    demo_state_is hide off && ! demo_state_is hide on any && ! demo_state_is hide off 1 &&
    ! demo_state_is iconon any any && demo_done hide && ! demo_done iconon && echo matched" "$checks"
check "demo_states reads the Windows program's state lines ($rc: $out)" test "$rc" -eq 0 -a "$out" = \
    "on 1 65536"$'\n'"? 0 65664"$'\n'"off 0 384"$'\n'"matched"
printf 'started\nstate: entry hidden 1\niconoff: entry hidden 0\nstate: entry hidden 0\n' >"$tmp/log"
run_lib "log='$tmp/log'; demo_states; demo_state iconoff; demo_state_is state on && demo_state_is iconoff on any &&
    ! demo_state_is state off && ! demo_state_is state on 1 && echo matched" "$checks"
check "demo_states reads the Linux program's state lines ($rc: $out)" test "$rc" -eq 0 -a "$out" = \
    "off - -"$'\n'"on - -"$'\n'"on - -"$'\n'"matched"

# The pointer and the popup menu, on a display: pointer_to returns once
# the server reports the pointer where it was sent (into a window: its
# client area's origin added), and never for a point off the screen.
if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
    run_lib "pointer_to 17 23 && pointer_at"
    check "pointer_to moves the pointer and confirms it ($rc: $out)" test "$rc" -eq 0 -a "$out" = "17,23"
    run_lib "pointer_to 100000 5 || echo \"gave up with \$?\""
    check "pointer_to a point off the screen is not confirmed ($out)" bash -c '[[ $1 == *"not at 100000,5"*"gave up with 1" ]]' _ "$out"
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        run_lib "x11_start '$prog'; poll 20 eval 'w=\$(x11_visible Pelvorin); [[ -n \$w ]]' || exit 3
            x11_menu && exit 4
            read -r x y < <(xwininfo -id \$w | awk '/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4} END {print x, y}')
            x11_popup --window \$w 60 40 || exit 5
            [[ \$(pointer_at) == \$((x + 60)),\$((y + 40)) ]] || exit 6
            m=\$(x11_menu) && [[ \$m != \$w ]] && echo menu"
        check "x11_popup right-clicks where it was told and sees the menu ($rc: $out)" test "$rc" -eq 0 -a "$out" = menu
        # x11_activate: true once the window manager names the window
        # active, each way between two windows, also where the property
        # holds a second item; false for one it never activates.
        run_lib "xmessage -title lib-a -geometry +50+50 a >/dev/null 2>&1 & x11_track \$!
            xmessage -title lib-b -geometry +400+300 b >/dev/null 2>&1 & x11_track \$!
            find() { w=\$(xdotool search --onlyvisible --name \"^\$1\\\$\" | head -n1); [[ -n \$w ]] && echo \$w; }
            poll 20 find lib-a && poll 20 find lib-b || exit 3
            a=\$(find lib-a) b=\$(find lib-b)
            x11_activate \$a && x11_active_is \$a && ! x11_active_is \$b || exit 4
            x11_activate \$b && x11_active_is \$b && ! x11_active_is \$a || exit 5
            x11_activate 0x1 1 2>/dev/null && exit 6
            # As xfwm4 writes it: the window and a second item.
            xprop -root -f _NET_ACTIVE_WINDOW 32c -set _NET_ACTIVE_WINDOW \"\$b,0\" || exit 7
            x11_active_is \$b && ! x11_active_is \$a || exit 8
            x11_activate \$a || exit 9
            echo activated"
        check "x11_activate waits until the window manager names the window active ($rc: $out)" test "$rc" -eq 0 -a "$out" = activated
    else
        echo "no window manager: x11_popup not checked"
    fi
else
    echo "no display: pointer_to and x11_popup not checked"
fi

# Cleanup: tracked processes stop at exit, by PID, whatever ends the script;
# an untracked one is left alone; the temporary folder goes; the steps run
# last registered first.
gone() { ! kill -0 "$1" 2>/dev/null; }
sleep 300 >/dev/null 2>&1 &
untracked=$!
for ending in "exit 0" "kill -TERM \$\$" "fail 'on purpose'"; do
    run_lib "sleep 300 >/dev/null 2>&1 & a=\$!; x11_track \$a; sleep 300 >/dev/null 2>&1 & b=\$!; x11_track \$b
        x11_at_exit 'echo registered first'; x11_at_exit 'echo registered last'; x11_tmpdir dir
        echo \"\$a \$b \$dir\" >'$tmp/started'; $ending"
    read -r a b dir <"$tmp/started"
    check "after \"$ending\" both tracked processes are gone" gone "$a" && gone "$b"
    check "after \"$ending\" the temporary folder is gone" test ! -e "$dir"
    steps=$(grep '^registered' <<<"$out" | tr '\n' ,)
    check "after \"$ending\" the last step ran first ($steps)" test "$steps" = "registered last,registered first,"
    kill "$a" "$b" 2>/dev/null
done
# A second signal while the steps run (a second Ctrl-C, a harness that sends
# TERM twice) does not cut them short: the steps after it still run.
run_lib "sleep 300 >/dev/null 2>&1 & a=\$!; x11_track \$a; echo \$a >'$tmp/started'
    x11_at_exit 'echo registered first'; x11_at_exit 'kill -INT \$\$; kill -TERM \$\$; echo signalled'; kill -TERM \$\$"
read -r a <"$tmp/started"
steps=$(grep -E '^(registered|signalled)' <<<"$out" | tr '\n' ,)
check "a second signal during the cleanup: every step ran ($steps, exit $rc)" test "$steps" = "signalled,registered first," -a "$rc" -eq 143
check "a second signal during the cleanup: the tracked process is gone" gone "$a"
kill "$a" 2>/dev/null
check "an untracked process is left running" kill -0 "$untracked"
kill "$untracked"
wait "$untracked" 2>/dev/null

# x11_stop stops one process now; a later exit does not touch its PID again.
run_lib "sleep 300 & p=\$!; x11_track \$p; x11_stop \$p; kill -0 \$p 2>/dev/null && echo alive || echo stopped"
check "x11_stop stops the process at once ($out)" test "$out" = stopped

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
