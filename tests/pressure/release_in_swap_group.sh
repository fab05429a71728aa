#!/bin/bash
# A release of more memory than a group may hold, in a memory control group
# that also limits swap, with a swap file on (made here, under /var/tmp, and
# removed at the end). The group may hold LIMIT MiB in memory and, where it
# may swap, SWAP MiB more in swap (v1 memory.memsw.limit_in_bytes = LIMIT +
# SWAP and memory.swappiness 60 or 0; v2 memory.swap.max = SWAP or 0),
# while the machine's free swap is larger. A release that counted swap on
# top of the group's memory would have to push its own fresh pages out to
# get it, faster than the kernel writes them, and the group's out-of-memory
# killer would end it; one that took the machine's free swap as the group's
# would reach the limit of memory and swap together. Each row runs the
# releaser (TryFree(2000)) in a fresh group, alone or after another member
# (MemoryHog) took memory there, and passes when nobody was killed (the
# group's oom_kill count unchanged, every process ending with 0), the group
# never reached its limit of memory and swap (v1 memory.memsw.failcnt
# unchanged, its peak below the limit; v2 memory.swap.events max
# unchanged), and the release asked for the group's memory room less the
# reserve, swap or not.
#
#   release_in_swap_group.sh v1|v2 RELEASER HOG
#
# Exits 77 (skipped) where that cgroup version has no memory controller
# here, swap is not accounted, or no swap file can be made or switched on.
set -u
. "$(dirname "$0")/../lib/checks.sh"

version=$1 releaser=$2 hog=$3
limit_mib=512 swap_mib=256 swapfile_mib=1024 amount=2000 reserve_mib=128
# What the group's use can change between the script's reading and the
# release's (the shells, the releaser's own pages), at most.
slack_mib=32
failed=0 FAIL_GOES_ON=1
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "making a swap file and control groups needs root"

case $version in
v1)
    line=$(grep -E '^[0-9]+:([^:]*,)?memory(,[^:]*)?:' /proc/self/cgroup | head -n 1)
    [ -n "$line" ] || skip "no cgroup v1 memory controller here"
    parent=/sys/fs/cgroup/memory${line#*:*:}
    ;;
v2)
    mount=$(awk '$3 == "cgroup2" { print $2; exit }' /proc/mounts)
    [ -n "$mount" ] || skip "no cgroup v2 hierarchy mounted"
    grep -qw memory "$mount/cgroup.controllers" 2>/dev/null || skip "the cgroup v2 hierarchy at $mount has no memory controller (it is on v1 here)"
    parent=$mount$(sed -n 's/^0:://p' /proc/self/cgroup)
    grep -qw memory "$parent/cgroup.subtree_control" 2>/dev/null ||
        echo +memory >"$parent/cgroup.subtree_control" 2>/dev/null ||
        skip "cannot enable the memory controller for the groups under $parent"
    ;;
*)
    echo "usage: $0 v1|v2 RELEASER HOG" >&2
    exit 2
    ;;
esac
parent=${parent%/}
if [ "$version" = v1 ]; then
    [ -e "$parent/memory.memsw.limit_in_bytes" ] || skip "the kernel does not account swap (no memory.memsw.limit_in_bytes)"
fi

x11_tmpdir work pelvorin-swap-group
swapfile=/var/tmp/pelvorin-swap-$$
command -v mkswap >/dev/null && command -v swapon >/dev/null || skip "no mkswap or swapon"
end_swap() {
    swapoff "$swapfile" 2>/dev/null
    rm -f "$swapfile"
}
x11_at_exit end_swap
fallocate -l "${swapfile_mib}M" "$swapfile" 2>/dev/null || skip "cannot make a swap file under /var/tmp"
chmod 600 "$swapfile"
mkswap "$swapfile" >/dev/null 2>&1 || skip "mkswap failed on $swapfile"
swapon "$swapfile" 2>/dev/null || skip "cannot switch on the swap file $swapfile"
swap_free_mib() { awk '$1 == "SwapFree:" { print int($2 / 1024) }' /proc/meminfo; }
echo "swap file $swapfile on: $(swap_free_mib) MiB of swap free on the machine"

group=
pids=()
end_group() {
    local pid
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    pids=()
    [ -n "$group" ] || return 0
    for _ in $(seq 50); do rmdir "$group" 2>/dev/null && break; sleep 0.1; done
    [ -d "$group" ] && echo "could not remove $group"
    group=
}
x11_at_exit end_group

# make_group NAME SWAPPABLE: a fresh group of LIMIT MiB, and SWAP MiB of
# swap when SWAPPABLE is 1, none when 0.
make_group() {
    group=$parent/pelvorin-swap-$$-$1
    mkdir "$group" || { fail "cannot make $group"; return 1; }
    if [ "$version" = v1 ]; then
        echo $((limit_mib << 20)) >"$group/memory.limit_in_bytes" &&
            echo $(((limit_mib + swap_mib) << 20)) >"$group/memory.memsw.limit_in_bytes" &&
            echo $((60 * $2)) >"$group/memory.swappiness"
    else
        echo $((limit_mib << 20)) >"$group/memory.max" && echo $((swap_mib * $2 << 20)) >"$group/memory.swap.max"
    fi || { fail "cannot set the limits of $group"; return 1; }
}

group_kills() { awk '$1 == "oom_kill" { print $2 }' "$group/memory.oom_control" "$group/memory.events" 2>/dev/null | head -n 1; }
# How often the group met its limit of memory and swap together.
full_count() {
    if [ "$version" = v1 ]; then
        cat "$group/memory.memsw.failcnt"
    else
        awk '$1 == "max" { print $2 }' "$group/memory.swap.events"
    fi
}
memory_used_mib() { echo $(($(cat "$group/memory.usage_in_bytes" "$group/memory.current" 2>/dev/null | head -n 1) >> 20)); }

join='echo $$ >"$0/cgroup.procs" && exec "$@"'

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

# row NAME SWAPPABLE HOG_MIB
row() {
    local name=$1 swappable=$2 hog_mib=$3 hpid= rpid rc asked before_kills before_full used room
    FAIL_PREFIX="$version $name"
    make_group "$name" "$swappable" || return
    before_kills=$(group_kills) before_full=$(full_count)
    : >"$work/$name.release" >"$work/$name.hog"
    if [ "$hog_mib" -gt 0 ]; then
        sh -c "$join" "$group" "$hog" "$hog_mib" 400 "$work/$name.hog" "$work/$name.stop" &
        hpid=$!
        pids+=("$hpid")
        wait_for_line "$work/$name.hog" done 60 "$hpid" || fail "the other member did not get its $hog_mib MiB"
    fi
    used=$(memory_used_mib)
    # Handover step 0: the release never waits for anyone.
    sh -c "$join" "$group" "$releaser" "$amount" "$work/$name.release" 0 "$work/none" &
    rpid=$!
    pids+=("$rpid")
    wait_for_line "$work/$name.release" done 120 "$rpid" || fail "the release did not end"
    wait "$rpid"
    rc=$?
    [ "$rc" = 0 ] || fail "the releaser ended with $rc$( ((rc > 128)) && echo " (signal $((rc - 128)))")"
    if [ -n "$hpid" ]; then
        kill -0 "$hpid" 2>/dev/null || fail "the other member did not live to the end of the release"
        touch "$work/$name.stop"
        wait "$hpid"
        rc=$?
        [ "$rc" = 0 ] || fail "the other member ended with $rc"
    fi
    [ "$(group_kills)" = "$before_kills" ] || fail "the group's oom_kill count went from $before_kills to $(group_kills)"
    [ "$(full_count)" = "$before_full" ] || fail "the group reached its limit of memory and swap ($before_full -> $(full_count))"
    if [ "$version" = v1 ]; then
        peak=$(($(cat "$group/memory.memsw.max_usage_in_bytes") >> 20))
        ((peak < limit_mib + swap_mib)) || fail "memory and swap peaked at $peak MiB, the limit $((limit_mib + swap_mib)) MiB"
    fi
    asked=$(sed -n 's/^[0-9]* commit start \([0-9]*\)$/\1/p' "$work/$name.release")
    if [ -z "$asked" ]; then
        fail "the release asked for nothing: $(cat "$work/$name.release")"
    else
        asked=$((asked >> 20))
        room=$((limit_mib - used))
        # Swap never counts above the group's memory limit: what the group
        # may hold in memory less the reserve, no more, and not much less.
        ((asked <= room - reserve_mib)) || fail "asked $asked MiB, more than the memory left ($room MiB) less the reserve"
        ((asked > room - reserve_mib - slack_mib)) || fail "asked $asked MiB, far less than the memory left ($room MiB) less the reserve"
        echo "$FAIL_PREFIX: group used $used MiB, release asked $asked MiB: $(sed -n 's/^[0-9]* \(commit .*\)$/\1/p' "$work/$name.release" | tail -n 1)"
    fi
    end_group
}

row swap 1 0
row swap-and-other 1 192
row no-swap 0 0
row no-swap-and-other 0 192
exit "$failed"
