#!/usr/bin/python3
"""Reads the host's memory figures from /proc/meminfo about every
millisecond until SIGTERM, then writes each figure's least and greatest
reading to OUT (two lines). READY is created once the first reading is in.

The figures are in MiB as RefreshMemory rounds them (add 0.4999 MiB,
truncate), in the order of the window's lines: total, available, used page
file, available page file, as Wine reports them: MemTotal, MemFree +
Buffers + Cached, and swap added to both page-file figures.

Usage: meminfo_sampler.py OUT READY
"""
import signal
import sys
import time

out, ready = sys.argv[1], sys.argv[2]
stop = []
signal.signal(signal.SIGTERM, lambda *_: stop.append(True))


def mib(kb):
    return (kb * 1024 * 10000 + 4999 * 1048576) // (1048576 * 10000)


def read():
    v = {}
    with open("/proc/meminfo") as f:
        for line in f:
            name, value = line.split(":", 1)
            v[name] = int(value.split()[0])
    avail = v["MemFree"] + v["Buffers"] + v["Cached"]
    avail_pf = avail + v["SwapFree"]
    return [mib(v["MemTotal"]), mib(avail), mib(v["MemTotal"] + v["SwapTotal"]) - mib(avail_pf), mib(avail_pf)]


lo = hi = read()
open(ready, "w").close()
while not stop:
    now = read()
    lo = [min(a, b) for a, b in zip(lo, now)]
    hi = [max(a, b) for a, b in zip(hi, now)]
    time.sleep(0.001)
# One more after the command has ended.
now = read()
lo = [min(a, b) for a, b in zip(lo, now)]
hi = [max(a, b) for a, b in zip(hi, now)]
with open(out, "w") as f:
    print(*lo, file=f)
    print(*hi, file=f)
