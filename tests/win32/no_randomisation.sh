#!/bin/sh
# Run as one of the Windows tests, inside scripts/wine-env.sh like all of
# them: this process, as every Wine process of the run, has address
# randomisation off (without it Wine now and then dies in its start-up).
# Skipped where the system refuses setarch -R, as wine-env.sh then runs as is.
setarch -R true 2>/dev/null || { echo "setarch -R is refused here"; exit 77; }
p=$(cat /proc/self/personality)
if [ $((0x$p & 0x0040000)) -ne 0 ]; then
    echo "ok: personality $p (ADDR_NO_RANDOMIZE)"
    exit 0
fi
echo "FAIL: personality $p: address randomisation is on; wine-env.sh did not re-run itself under setarch -R"
exit 1
