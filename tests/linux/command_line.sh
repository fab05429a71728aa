#!/usr/bin/env bash
# The command line of the real program, with the real programs that run it:
#   print      --print and --print --json against /proc/meminfo read just
#              before and just after (no display needed)
#   nodisplay  with no display to open the window: one line, a non-zero
#              status that is not a signal, no core; --print still works
#   watch      --watch ends with 0 when its reader goes away (| head) and
#              on SIGTERM and SIGINT, and follows --interval
#   guard      a running window is neither raised nor activated nor
#              stacked anew by --print, --free and --watch, and stays
#   i3blocks   i3 with i3bar on its own display, the bar fed by i3blocks
#              with a persistent block running --watch: what i3blocks hands
#              the bar carries the line, within the kernel's figures
#   conky      conky with out_to_console and ${execpi 1 pelvorin --print},
#              read from its output, with no display at all
#   autostart  --autostart on in a private XDG_CONFIG_HOME, for a program
#              whose path needs quoting: desktop-file-validate passes the
#              entry, dex -a starts the window from it, a link planted at
#              the entry is replaced and not followed, off removes it
# Usage: command_line.sh CASE PELVORIN. Exit 77 (skipped) without what the
# case needs.
set -uo pipefail
case_=$1 prog=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
checks_named "command_line.$case_"
FAIL_PREFIX="$checks_name: FAILED"
x11_tmpdir work cli

# MemAvailable in MiB, rounded as the program rounds (0.5001 up), and the
# figure a line carries.
available_mib() { awk '/^MemAvailable:/ { printf "%d\n", $2 / 1024 + 0.4999 }' /proc/meminfo; }
within() { # N BEFORE AFTER: N lies between the two readings
    local n=$1 lo=$2 hi=$3
    ((lo > hi)) && { lo=$3 hi=$2; }
    [[ -n $n ]] && ((n >= lo && n <= hi))
}
print_figure() { sed -n 's/^Ridi  Zurory  : \([0-9]*\) Mb$/\1/p' <<<"$1"; }
# A figure a consumer shows was read a refresh or two before it shows it,
# while other programs move the memory: it is compared with the readings
# before and after, allowing what that time can move (2% or 64 MiB), and
# read again until they agree.
drift=$(($(available_mib) / 50 > 64 ? $(available_mib) / 50 : 64))
near() {
    local lo=$2 hi=$3
    ((lo > hi)) && { lo=$3 hi=$2; }
    [[ -n $1 ]] && (($1 >= lo - drift && $1 <= hi + drift))
}

# The six lines of --print: the prefixes in the window's order, a number and
# " Mb" each.
six_lines() {
    local re='^(Total Memory  |Ridi  Zurory  |Swap file     |Avail\. page   |Disk usage    |Total MemoryV ): -?[0-9]+ Mb$'
    [[ $(grep -cE "$re" <<<"$1") == 6 && $(wc -l <<<"$1") == 6 ]] &&
        [[ $(cut -c1-13 <<<"$1" | tr '\n' '|') == "Total Memory |Ridi  Zurory |Swap file    |Avail. page  |Disk usage   |Total MemoryV|" ]]
}

case $case_ in
print)
    # Read at once: within the readings just before and just after (again
    # when another program moved the memory both ways between them).
    printed() {
        before=$(available_mib)
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" --print) || { echo "--print ended with $?"; return 1; }
        after=$(available_mib)
        six_lines "$out" && within "$(print_figure "$out")" "$before" "$after"
    }
    poll 10 printed || fail "--print wrote $out; /proc/meminfo $before then $after"
    total=$(awk '/^MemTotal:/ { printf "%d\n", $2 / 1024 + 0.4999 }' /proc/meminfo)
    grep -qx "Total Memory  : $total Mb" <<<"$out" || fail "total: $out (MemTotal $total MiB)"

    # Read back by a JSON parser: an object of six whole numbers.
    json_figures() {
        /usr/bin/python3 -c '
import json, sys
o = json.loads(sys.argv[1])
names = ["TotalMem", "FreeMemory", "SwapOcupied", "FreeHard", "DiskUsage", "TotalMemV"]
assert list(o) == names, list(o)
assert all(type(o[n]) is int for n in names), o
print(o["FreeMemory"], o["TotalMem"])' "$1"
    }
    printed_json() {
        before=$(available_mib)
        json=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" --print --json) || return 1
        after=$(available_mib)
        figures=$(json_figures "$json") || return 1
        read -r free total_json <<<"$figures"
        within "$free" "$before" "$after"
    }
    poll 10 printed_json || fail "--print --json wrote $json (read back: ${figures:-not the object of six figures}); /proc/meminfo $before then $after"
    [[ $total_json == "$total" ]] || fail "JSON TotalMem $total_json, MemTotal $total MiB"
    say "--print and --print --json agree with /proc/meminfo"
    ;;

nodisplay)
    cd "$work" || fail "no work folder"
    ulimit -c unlimited 2>/dev/null || true
    for display in unset ":$((RANDOM % 1000 + 5000))"; do
        if [[ $display == unset ]]; then
            env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" >"$work/out" 2>"$work/err"
        else
            env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$prog" >"$work/out" 2>"$work/err"
        fi
        rc=$? refused=$rc
        fail_show "stderr ($display)" "$work/err"
        ((rc != 0 && rc < 128)) || fail "DISPLAY $display: exit status $rc (a signal or success)"
        [[ ! -s $work/out ]] || fail "DISPLAY $display: wrote on stdout: $(cat "$work/out")"
        [[ $(wc -l <"$work/err") == 1 ]] || fail "DISPLAY $display: not one line on stderr"
        grep -q '^Pelvorin: no display to open (.*); `pelvorin --print` works without one$' "$work/err" ||
            fail "DISPLAY $display: $(cat "$work/err")"
        if [[ $display == unset ]]; then
            grep -q 'DISPLAY is not set' "$work/err" || fail "the reason: $(cat "$work/err")"
        else
            grep -qF "DISPLAY $display cannot be opened" "$work/err" || fail "the reason: $(cat "$work/err")"
        fi
    done
    # The display Qt is told of with -display is the one judged.
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DISPLAY "$prog" -display :4999 2>"$work/err"
    rc=$?
    ((rc != 0 && rc < 128)) && grep -qF 'DISPLAY :4999 cannot be opened' "$work/err" || fail "-display :4999: status $rc, $(cat "$work/err")"
    # A platform with no display at all (Qt's -platform offscreen) is the
    # user's choice: the window starts there, and runs until it is stopped.
    timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" -platform offscreen >/dev/null 2>"$work/err"
    rc=$?
    ((rc == 124)) || fail "with -platform offscreen it ended with $rc: $(cat "$work/err")"
    ! compgen -G "$work/core*" >/dev/null || fail "a core was dumped: $(ls "$work")"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" --print) && six_lines "$out" || fail "--print without a display: $out"
    say "no display: one line, status $refused, no core; --print works; -platform offscreen starts the window"
    ;;

watch)
    # The reader goes away: head takes three lines and closes the pipe.
    start=${EPOCHREALTIME//[!0-9]/}
    lines=$(timeout 20 "$prog" --watch --interval 100 | head -n 3; echo "status ${PIPESTATUS[0]}")
    took=$(((${EPOCHREALTIME//[!0-9]/} - start) / 1000))
    [[ $(tail -n1 <<<"$lines") == "status 0" ]] || fail "after a closed pipe: $(tail -n1 <<<"$lines") (124: still running)"
    [[ $(head -n3 <<<"$lines" | grep -cE '^Ridi Zur : [0-9]+ Mb$') == 3 ]] || fail "the lines: $lines"
    # Three lines a tenth of a second apart come within 20 s however busy the
    # machine is; the watch went on by the interval, not by the default.
    say "closed pipe: ended with 0 after ${took} ms"

    for sig in TERM INT; do
        : >"$work/lines"
        "$prog" --watch --interval 50 >"$work/lines" 2>"$work/err" &
        wpid=$!
        x11_track "$wpid"
        fail_show "stderr ($sig)" "$work/err"
        count() { wc -l <"$work/lines"; }
        more_than() { (($(count) > $1)); }
        poll 20 more_than 2 || fail "no lines from --watch before SIG$sig"
        # Lines keep coming, flushed one at a time: a block buffer would hold them.
        n=$(count)
        poll 20 more_than "$n" || fail "the lines stopped before SIG$sig"
        kill -"$sig" "$wpid"
        ended() { ! x11_running "$wpid"; }
        poll 10 ended || fail "--watch still runs 10 s after SIG$sig"
        wait "$wpid"
        rc=$?
        x11_forget "$wpid"
        ((rc == 0)) || fail "after SIG$sig: exit status $rc"
        [[ ! -s $work/err ]] || fail "after SIG$sig: stderr $(cat "$work/err")"
        ! grep -vqE '^Ridi Zur : [0-9]+ Mb$' "$work/lines" || fail "a torn line: $(grep -vE '^Ridi Zur : [0-9]+ Mb$' "$work/lines" | head -n1)"
    done
    say "SIGTERM and SIGINT: ended with 0"
    ;;

guard)
    x11_require_display --wm
    x11_start "$prog"
    poll 20 find_main || fail "no visible window \"Pelvorin\""
    poll 20 titled || fail "the window's first tick never came"
    # Another program's window, active and above it: a raise or an
    # activation of the program's window would change that.
    activation_change "$win"
    x11_activate "$other" || fail "could not activate the other window"
    stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //'; }
    # The window manager raises the window it activated; that done, the
    # other window is above the program's.
    other_above() {
        local hex_win hex_other
        printf -v hex_win '0x%x' "$win"
        printf -v hex_other '0x%x' "$other"
        tr ',' '\n' <<<"$(stacking)" | tr -d ' ' | awk -v w="$hex_win" -v o="$hex_other" \
            '$1 == w { iw = NR } $1 == o { io = NR } END { exit !(iw && io && io > iw) }'
    }
    xdotool windowraise "$other"
    poll 10 other_above || fail "the other window ($other) never came above the program's ($win): $(stacking)"
    active() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"; }
    windows() { xdotool search --all --pid "$pid" 2>/dev/null | sort | tr '\n' ' '; }
    state() { printf '%s|%s|%s|%s\n' "$(stacking)" "$(active)" "$(windows)" "$(xprop -id "$win" _NET_WM_STATE)"; }
    was=$(settled 10 state) || fail "the desktop did not settle"
    [[ $(active) == "$other" ]] || fail "the other window is not the active one"

    out=$("$prog" --print) || fail "--print ended with $? beside the window"
    six_lines "$out" || fail "--print beside the window: $out"
    "$prog" --free 16 >"$work/receipt" || fail "--free 16 ended with $? beside the window: $(cat "$work/receipt")"
    grep -qx 'Made resident: *16 MiB' "$work/receipt" || fail "receipt: $(cat "$work/receipt")"
    timeout 20 "$prog" --watch --interval 50 | head -n 2 >/dev/null
    [[ ${PIPESTATUS[0]} == 0 ]] || fail "--watch beside the window ended with ${PIPESTATUS[0]}"

    now=$(settled 10 state) || fail "the desktop did not settle after the commands"
    [[ $now == "$was" ]] || fail "the desktop changed: before $was, after $now"
    x11_running "$pid" || fail "the window's program ended"
    poll 20 titled || fail "the window no longer ticks"
    say "the window was not raised, activated or restacked, and still runs"
    ;;

i3blocks)
    x11_require_display
    ! x11_wm_up || { echo "another window manager runs on this display: skipped"; exit $X11_SKIP; }
    command -v i3 >/dev/null && command -v i3blocks >/dev/null || { echo "i3 or i3blocks missing: skipped"; exit $X11_SKIP; }
    # What i3blocks hands the bar, copied on its way (tee writes each read
    # at once).
    printf '[memory]\ncommand=%q --watch\ninterval=persist\n' "$prog" >"$work/i3blocks.conf"
    cat >"$work/i3.conf" <<EOF
# i3 config file (v4)
font pango:monospace 10
bar {
    position top
    status_command i3blocks -c $(printf %q "$work/i3blocks.conf") | tee $(printf %q "$work/bar")
}
EOF
    HOME=$work XDG_CONFIG_HOME=$work i3 -c "$work/i3.conf" >"$work/i3.log" 2>&1 &
    x11_track $!
    POLL_PID=$!
    fail_show "i3" "$work/i3.log" 20
    fail_show "what the bar got" "$work/bar" 5
    poll 20 x11_wm_up || fail "i3 did not start"
    bar_up() { xdotool search --class i3bar >/dev/null 2>&1; }
    poll 20 bar_up || fail "no i3bar window"
    # The i3bar protocol: a header, then an array of status lines, each an
    # array of blocks. The figures of the last complete status line.
    block_texts() {
        /usr/bin/python3 - "$work/bar" <<'EOF'
import json, sys
text = open(sys.argv[1]).read()
header, _, rest = text.partition("\n")
assert json.loads(header)["version"] == 1
lines = [l.strip().lstrip(",") for l in rest.split("\n")[1:]]
lines = [l for l in lines if l.startswith("[") and l.endswith("]")]
for l in lines:
    blocks = json.loads(l)
    print(" | ".join(b.get("full_text", "") for b in blocks if b.get("name") == "memory"))
EOF
    }
    status_lines() { block_texts 2>/dev/null | grep -c .; }
    more_lines() { (($(status_lines) > $1)); }
    poll 20 more_lines 0 || fail "i3blocks handed the bar no status line"
    # A line read after the first reading: the second status line to come
    # after it (the one in flight may have been read before).
    bar_agrees() {
        local n
        n=$(status_lines)
        before=$(available_mib)
        poll 20 more_lines $((n + 1)) || return 1
        after=$(available_mib)
        shown=$(block_texts | sed -n "$((n + 2))p")
        [[ $shown =~ ^Ridi\ Zur\ :\ ([0-9]+)\ Mb$ ]] && near "${BASH_REMATCH[1]}" "$before" "$after"
    }
    poll 30 bar_agrees || fail "the bar's block shows '$shown', /proc/meminfo $before then $after"
    say "i3bar got '$shown' from i3blocks (/proc/meminfo $before, $after MiB)"
    ;;

conky)
    command -v conky >/dev/null || { echo "conky missing: skipped"; exit $X11_SKIP; }
    cat >"$work/conky.conf" <<EOF
conky.config = {
    out_to_console = true,
    out_to_x = false,
    background = false,
    update_interval = 1,
}
conky.text = [[\${execpi 1 $prog --print}]]
EOF
    env -u DISPLAY -u WAYLAND_DISPLAY conky -c "$work/conky.conf" >"$work/conky.out" 2>"$work/conky.err" &
    cpid=$!
    x11_track "$cpid"
    POLL_PID=$cpid
    fail_show "conky's output" "$work/conky.out" 14
    fail_show "conky's errors" "$work/conky.err" 10
    # Each update is the six lines; the figure of an update that came after
    # the first reading lies between it and the second.
    figures() { grep -c '^Ridi  Zurory  : ' "$work/conky.out"; }
    more_figures() { (($(figures) > $1)); }
    poll 30 more_figures 0 || fail "conky printed no figures"
    conky_agrees() {
        local n
        n=$(figures)
        before=$(available_mib)
        poll 30 more_figures $((n + 1)) || return 1
        after=$(available_mib)
        update=$(awk -v want=$((n + 2)) '/^Total Memory  : / { k++ } k == want { print } k > want { exit }' "$work/conky.out" | head -n 6)
        six_lines "$update" && near "$(print_figure "$update")" "$before" "$after"
    }
    poll 60 conky_agrees || fail "conky's update: $update; /proc/meminfo $before then $after"
    say "conky shows the six lines, available $(print_figure "$update") MiB"
    ;;

autostart)
    x11_require_display --wm
    command -v dex >/dev/null && command -v desktop-file-validate >/dev/null || { echo "dex or desktop-file-validate missing: skipped"; exit $X11_SKIP; }
    export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/none"
    mkdir -p "$XDG_CONFIG_DIRS"
    entry="$XDG_CONFIG_HOME/autostart/pelvorin.desktop"
    fail_show "the entry" "$entry"
    # The program's window started from the entry: the visible one whose
    # process runs the file $copy, with no arguments. Its PID in pid.
    started() {
        local w p
        for w in $(xdotool search --onlyvisible --name '^Pelvorin$' 2>/dev/null); do
            p=$(xprop -id "$w" _NET_WM_PID | sed -n 's/.* = //p')
            [[ -n $p && $(readlink "/proc/$p/exe") == "$copy" ]] && { echo "$p"; return 0; }
        done
        return 1
    }
    # Copies of the program in folders whose names need quoting in Exec: a
    # space, as a user's folder may have, launched by dex -a as a session
    # starts the autostart entries; and a dollar, a quote and a backslash,
    # which dex's own parser does not take (inside quotes it keeps the
    # backslashes), launched by GLib's reader of desktop entries
    # (Gio.DesktopAppInfo, as GNOME's session reads them). A percent sign is
    # written doubled, as field codes require, but GLib looks for the
    # program before it undoubles it, so no launcher here takes one.
    for launcher in dex glib; do
        if [[ $launcher == dex ]]; then dir="$work/my programs"; else dir="$work/odd \$HOME \"x\" back\\slash"; fi
        mkdir -p "$dir" && cp "$prog" "$dir/pelvorin" || fail "could not copy the program"
        copy="$dir/pelvorin"
        rm -rf "$XDG_CONFIG_HOME"
        [[ $("$copy" --autostart status) == "off: $entry" ]] || fail "status at first: $("$copy" --autostart status)"
        out=$("$copy" --autostart on) || fail "--autostart on ended with $?: $out"
        [[ $out == "on: $entry" ]] || fail "--autostart on said: $out"
        [[ $(stat -c %a "$XDG_CONFIG_HOME") == 700 && $(stat -c %a "$XDG_CONFIG_HOME/autostart") == 700 ]] ||
            fail "folders made $(stat -c %a "$XDG_CONFIG_HOME") and $(stat -c %a "$XDG_CONFIG_HOME/autostart"), not 700"
        [[ -f $entry && ! -L $entry && $(stat -c %a "$entry") == 644 ]] || fail "the entry: $(ls -l "$entry")"
        desktop-file-validate "$entry" >"$work/validate" 2>&1 || { fail_show "desktop-file-validate" "$work/validate"; fail "desktop-file-validate refused the entry"; }
        [[ ! -s $work/validate ]] || { fail_show "desktop-file-validate" "$work/validate"; fail "desktop-file-validate warned"; }
        if [[ $launcher == dex ]]; then
            dex -a >"$work/dex.log" 2>&1 || { fail_show "dex" "$work/dex.log"; fail "dex -a ended with $?"; }
            fail_show "dex" "$work/dex.log"
        else
            /usr/bin/python3 -c '
import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
assert app is not None, "GLib refused the entry (or its TryExec)"
assert app.launch([], None)' "$entry" >"$work/glib.log" 2>&1 || { fail_show "GLib" "$work/glib.log"; fail "GLib did not launch the entry"; }
        fi
        poll 20 started || fail "no window of $copy after $launcher launched the entry"
        pid=$(started)
        x11_track "$pid"
        [[ $(tr '\0' '\n' <"/proc/$pid/cmdline" | wc -l) == 1 ]] || fail "started with: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
        x11_stop "$pid"
        say "$launcher started $copy from the entry"
    done

    # A link planted at the entry, to someone else's file: it counts as on,
    # and on replaces it without writing through it.
    echo keep >"$work/victim"
    rm "$entry" && ln -s "$work/victim" "$entry"
    [[ $("$copy" --autostart status) == "on: $entry" ]] || fail "status with a link there: $("$copy" --autostart status)"
    "$copy" --autostart on >/dev/null || fail "--autostart on over a link ended with $?"
    [[ $(cat "$work/victim") == keep && -f $entry && ! -L $entry ]] || fail "the link was followed or kept"
    [[ $(ls -A "$XDG_CONFIG_HOME/autostart") == pelvorin.desktop ]] || fail "left behind: $(ls -A "$XDG_CONFIG_HOME/autostart")"

    [[ $("$copy" --autostart off) == "off: $entry" && ! -e $entry && ! -L $entry ]] || fail "--autostart off left $(ls -l "$entry" 2>&1)"
    [[ $("$copy" --autostart status) == "off: $entry" ]] || fail "status after off"
    "$copy" --autostart off >/dev/null || fail "a second off ended with $?"
    say "the entry is valid and replaced atomically; off removes it"
    ;;

*)
    echo "usage: $0 print|nodisplay|watch|guard|i3blocks|conky|autostart PELVORIN" >&2
    exit 2
    ;;
esac
