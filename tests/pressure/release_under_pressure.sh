#!/bin/bash
# A release of nearly all the memory there is while another program takes
# a large share of it (MemoryHog), both in a memory control group of their
# own (1 GiB), so that nothing outside it can run short whatever happens
# inside. The release hands over to the other program part way (Releaser's
# HANDOVER_STEP) and then looks again. Passes when nothing was killed (the
# group's own oom_kill count unchanged; every process started here alive
# until told to end and ending with 0), the
# release stopped early and gave its memory back, and the other program got
# all it asked for with no allocation refused.
#
#   release_under_pressure.sh [--wine WINE64] RELEASER HOG
#
# With --wine both are Windows programs. Wine reports the machine's memory
# from /proc/meminfo and knows nothing of groups: there the test runs in a
# mount namespace of its own whose /proc/meminfo shows the group's memory
# (its limit, and the limit less its use as free), as a container's does
# where lxcfs provides it.
# Exits 77 (skipped) where no memory control group can be made.
set -u
. "$(dirname "$0")/../lib/checks.sh"

wine=
if [ "${1:-}" = --wine ]; then
    wine=$2
    shift 2
fi
releaser=$1 hog=$2
limit_mib=1024 hog_mib=600 hog_rate=400 handover=4
# Every check runs: fail says what failed and goes on.
failed=0 FAIL_GOES_ON=1
skip() {
    echo "skipped: $*"
    exit 77
}

# Wine's view of the group needs a mount namespace: start again inside one.
if [ -n "$wine" ] && [ -z "${PELVORIN_PRESSURE_NS:-}" ]; then
    command -v unshare >/dev/null || skip "no unshare for Wine's view of the group's memory"
    PELVORIN_PRESSURE_NS=1 exec unshare -m --propagation private "$0" --wine "$wine" "$releaser" "$hog" ||
        skip "cannot make a mount namespace for Wine's view of the group's memory"
fi

line=$(grep -E '^[0-9]+:([^:]*,)?memory(,[^:]*)?:' /proc/self/cgroup | head -n 1)
if [ -n "$line" ]; then
    parent=/sys/fs/cgroup/memory${line#*:*:}
    limit_file=memory.limit_in_bytes usage_file=memory.usage_in_bytes
else
    parent=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
    limit_file=memory.max usage_file=memory.current
fi
parent=${parent%/}
group=$parent/pelvorin-pressure-$$
mkdir "$group" 2>/dev/null || skip "cannot make a memory control group under $parent"
work=$(mktemp -d)
pids=()
end_group() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    [ -n "${viewpid:-}" ] && kill "$viewpid" 2>/dev/null && wait "$viewpid" 2>/dev/null
    for _ in $(seq 50); do rmdir "$group" 2>/dev/null && break; sleep 0.1; done
    rm -rf "$work"
}
x11_at_exit end_group
[ -e "$group/$limit_file" ] || skip "the memory controller is not enabled for the groups under $parent"
echo $((limit_mib << 20)) >"$group/$limit_file" 2>/dev/null || skip "cannot set the limit of $group"

# The group's own OOM kills: v1 memory.oom_control, v2 memory.events. Not
# /proc/vmstat's count, which is every group's on the machine: other
# programs' kills are none of this test's business.
group_kills() { awk '$1 == "oom_kill" { print $2 }' "$group/memory.oom_control" "$group/memory.events" 2>/dev/null | head -n 1; }
group_before=$(group_kills)
[[ $group_before =~ ^[0-9]+$ ]] || skip "the kernel keeps no oom_kill count for $group"

if [ -n "$wine" ]; then
    # Rewritten in place, the same length each time, a hundred times a
    # second: a reader never sees the file empty.
    : >"$work/meminfo"
    mount --bind "$work/meminfo" /proc/meminfo || skip "cannot show Wine the group's memory"
    mkfifo "$work/tick"
    (
        exec 9<>"$work/tick"
        total=$((limit_mib * 1024))
        while :; do
            read -r used <"$group/$usage_file" || used=0
            free=$((total - used / 1024))
            [ "$free" -lt 0 ] && free=0
            printf 'MemTotal: %14d kB\nMemFree: %15d kB\nMemAvailable: %10d kB\nBuffers: %15d kB\nCached: %16d kB\nSwapTotal: %13d kB\nSwapFree: %14d kB\n' \
                "$total" "$free" "$free" 0 0 0 0 1<>"$work/meminfo"
            read -r -t 0.01 -u 9 _
        done
    ) &
    viewpid=$!
    path() { echo "Z:$1" | tr / '\\'; }
else
    path() { echo "$1"; }
fi

# sh -c "$join" GROUP COMMAND...: COMMAND as a member of GROUP, in the
# shell's own process (so $! is its PID).
join='echo $$ >"$0/cgroup.procs" && exec "$@"'

# wait_for_line FILE WORD SECONDS [PID]: a line whose event starts with
# WORD, or PID gone without writing it (the file is read once more after
# that: the process may write the line and end between the two looks).
wait_for_line() {
    local i
    for i in $(seq $(($3 * 20))); do
        grep -q "^[0-9]* $2" "$1" 2>/dev/null && return 0
        if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
            grep -q "^[0-9]* $2" "$1" 2>/dev/null
            return
        fi
        sleep 0.05
    done
    return 1
}

used=$(cat "$group/$usage_file")
amount=$((limit_mib - used / 1048576))
touch "$work/release.log" "$work/hog.log"
sh -c "$join" "$group" $wine "$releaser" "$amount" "$(path "$work/release.log")" "$handover" "$(path "$work/go")" &
rpid=$!
pids+=("$rpid")
if ! wait_for_line "$work/release.log" handover 60 "$rpid"; then
    fail "the release of $amount MiB did not reach its step $handover"
    cat "$work/release.log"
    exit 1
fi
if [ -z "$wine" ]; then
    score=$(cat "/proc/$rpid/oom_score_adj")
    [ "$score" = 1000 ] || fail "oom_score_adj of the releaser during the release: $score, not 1000"
fi
sh -c "$join" "$group" $wine "$hog" "$hog_mib" "$hog_rate" "$(path "$work/hog.log")" "$(path "$work/hog.stop")" &
hpid=$!
pids+=("$hpid")
wait_for_line "$work/hog.log" done 60 "$hpid" || fail "the other program did not get its $hog_mib MiB"
touch "$work/go"
wait_for_line "$work/release.log" done 60 "$rpid" || fail "the release did not end"
wait "$rpid"
rc=$?
[ "$rc" = 0 ] || fail "the releaser ended with $rc"
kill -0 "$hpid" 2>/dev/null || fail "the other program did not live to the end of the release"
touch "$work/hog.stop"
wait "$hpid"
hrc=$?
[ "$hrc" = 0 ] || fail "the other program ended with $hrc"

# Windows programs end their lines with CR LF.
stopped=$(tr -d '\r' <"$work/release.log" | sed -n 's/^[0-9]* commit stopped \([0-9]*\) of \([0-9]*\)$/\1 \2/p')
if [ -z "$stopped" ]; then
    fail "the release did not stop early"
else
    set -- $stopped
    [ "$1" -lt "$2" ] || fail "the release held $1 of $2 bytes"
    echo "release of $amount MiB asked $(($2 >> 20)) MiB, stopped at $(($1 >> 20)) MiB"
fi
grep -q "^[0-9]* released" "$work/release.log" || fail "the release gave nothing back"
grep -q "^[0-9]* done $hog_mib refused 0 " "$work/hog.log" || fail "the other program was refused: $(grep done "$work/hog.log")"
group_after=$(group_kills)
[ "$group_after" = "$group_before" ] || fail "the group's oom_kill count went from $group_before to ${group_after:-nothing}"
echo "the group's oom_kill $group_before -> $group_after"
if [ "$failed" != 0 ]; then
    echo "--- release log"; cat "$work/release.log"
    echo "--- other program's log"; cat "$work/hog.log"
fi
exit "$failed"
