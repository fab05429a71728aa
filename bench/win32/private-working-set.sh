#!/usr/bin/env bash
# The private (anonymous) resident memory of Pelvorin.exe under Wine after
# 5 s, from Linux's view of the process, next to a bare one-window Win32
# program's: Wine reports no private bytes for another process, and its
# working set counts Wine's own shared libraries.
# Usage (on a display, in a Wine prefix): private-working-set.sh PELVORIN.EXE BAREWINDOW.EXE
set -euo pipefail

# rss_anon EXE: KiB of anonymous resident memory 5 s after the start.
rss_anon() {
    /usr/lib/wine/wine64 "$1" </dev/null >/dev/null 2>&1 &
    local pid=$! # the loader becomes the Windows process itself: same PID
    sleep 5
    awk '/^RssAnon:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

program=$(rss_anon "$1")
bare=$(rss_anon "$2")
awk -v p="$program" -v b="$bare" 'BEGIN {
    printf "private resident after 5 s: Pelvorin %.1f MiB, bare Win32 window %.1f MiB (Wine itself)\n", p / 1024, b / 1024
    printf "Pelvorin over the bare window: %.2f MiB; ratio Pelvorin / bare %.2f; ratio Pelvorin / 4 MiB %.2f\n", (p - b) / 1024, p / b, p / 4096
}'
