#!/usr/bin/env bash
# The end-to-end suites ROUNDS times, each round on fresh sessions: the
# Linux tests on IceWM, the desktop checks on each DESKTOP, the Windows
# tests under Wine (as make test runs them). Each round runs once for each
# kind in --kinds (quiet unless told): quiet, nothing else of ours running;
# busy, two processes of ours spinning beside the suites, each pinned to a
# core of those this script may use (taskset); memory, a program of ours
# (tests/mover/memory_mover.c) taking 4 GiB, every page of it resident, and
# giving it back every 2 s, so the machine's available memory swings by
# that much while the checks compare the figures with the system's. Then,
# for every test that failed at least once, how often it failed of how
# often it ran, and every test that was skipped in some rounds and run in
# others (a skip that hides a failure: counted as one). Each suite's CTest
# output is kept in OUT/ROUND-SUITE.log (OUT/ROUND-KIND-SUITE.log for the
# kinds other than quiet, with the helpers' own log in OUT/ROUND-KIND.log),
# its results in the .xml beside it (JUnit), its exit code in the .rc.
# Exit code 1 when anything failed, also a suite that ended with an error
# while all its tests passed (a desktop that died during the run, say).
# Usage: scripts/test-repeat.sh [--kinds KIND,...] ROUNDS OUT [DESKTOP...]
#        (CTEST_JOBS: ctest -j; MOVER_MIB: the memory rounds' block, 4096)
set -uo pipefail
usage() { echo "usage: $0 [--kinds quiet,busy,memory] ROUNDS OUT [DESKTOP...]" >&2; exit 2; }
kinds=(quiet)
if [[ ${1:-} == --kinds ]]; then
    IFS=, read -r -a kinds <<<"${2:-}"
    shift 2 || usage
fi
((${#kinds[@]})) || usage
for k in "${kinds[@]}"; do [[ $k == quiet || $k == busy || $k == memory ]] || usage; done
(($# >= 2)) && [[ $1 =~ ^[1-9][0-9]*$ ]] || usage
rounds=$1 out=$2
shift 2
cd "$(dirname "$0")/.."
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
ctest=(ctest --output-on-failure --no-tests=error "-j${CTEST_JOBS:-1}")

# The helpers of a round kind, started by load_start and stopped by their
# PIDs by load_stop (also when the script is interrupted).
load_pids=()
load_stop() {
    local pid
    for pid in "${load_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null; done
    load_pids=()
}
trap 'load_stop; exit 130' INT TERM
# The cores this script may run on, as taskset lists them ("0-3,8").
cores() {
    local c
    for c in $(taskset -pc $$ | sed 's/.*: //' | tr , ' '); do
        if [[ $c == *-* ]]; then seq "${c%-*}" "${c#*-}"; else echo "$c"; fi
    done
}
mover=''
load_start() {  # KIND LOG
    case $1 in
    busy)
        local c
        for c in $(cores | head -n 2); do
            taskset -c "$c" bash -c 'while :; do :; done' &
            load_pids+=($!)
            echo "spinning on core $c: PID $!" >>"$2"
        done
        ;;
    memory)
        "$mover" "${MOVER_MIB:-4096}" 2000 4096 >>"$2" 2>&1 &
        load_pids+=($!)
        # The suites start once it runs (its first line written).
        local i
        for ((i = 0; i < 100; i++)); do
            grep -q '^moving ' "$2" && break
            kill -0 "${load_pids[-1]}" 2>/dev/null || break
            sleep 0.1
        done
        grep -q '^moving ' "$2" || { echo "the memory mover did not start (see $2)" >&2; load_stop; exit 2; }
        ;;
    esac
}
if [[ " ${kinds[*]} " == *" memory "* ]]; then
    mover=$out/memory_mover
    cc -O2 -o "$mover" tests/mover/memory_mover.c || { echo "cannot build tests/mover/memory_mover.c" >&2; exit 2; }
fi

# suite ROUND NAME CMD...: one suite in sessions of its own, its outcome in
# one line. ROUND is the round's number, and its kind unless quiet.
suite() {
    local round=$1 name=$2 rc=0
    shift 2
    "$@" --output-junit "$out/$round-$name.xml" >"$out/$round-$name.log" 2>&1 || rc=$?
    echo "$rc" >"$out/$round-$name.rc"
    local result
    result=$(grep -m1 'tests passed' "$out/$round-$name.log") || result='no results'
    ((rc == 0)) || result+=", exit $rc"
    printf '   %-18s %s\n' "$name" "$result"
}

for ((r = 1; r <= rounds; r++)); do
    for kind in "${kinds[@]}"; do
        round=$r
        [[ $kind == quiet ]] || round=$r-$kind
        echo "== Round $r of $rounds ($kind)"
        load_start "$kind" "$out/$round.log"
        suite "$round" icewm scripts/xsession.sh "${ctest[@]}" --test-dir build/linux
        for d; do
            suite "$round" "$d" scripts/xsession.sh --desktop "$d" "${ctest[@]}" --test-dir build/linux -L desktop
        done
        suite "$round" wine scripts/xsession.sh scripts/wine-env.sh "${ctest[@]}" --test-dir build/win64
        load_stop
    done
done

/usr/bin/python3 - "$out" "$rounds" "${kinds[*]}" icewm "$@" wine <<'PY'
import collections, os, sys
import xml.etree.ElementTree as ET
out, rounds, kinds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]
# Each kind of round counts as a suite of its own: "wine" for the quiet
# rounds, "wine+memory" for the others.
suites = [(n if k == "quiet" else f"{n}+{k}", "" if k == "quiet" else f"-{k}", n) for k in kinds for n in names]
runs, fails, skips, missing, errors = collections.Counter(), collections.Counter(), collections.Counter(), [], []
for r in range(1, rounds + 1):
    for s, kind, n in suites:
        base = os.path.join(out, f"{r}{kind}-{n}")
        try:
            with open(base + ".rc") as f:
                rc = int(f.read())
        except (OSError, ValueError):
            rc = None
        try:
            cases = ET.parse(base + ".xml").getroot().iter("testcase")
        except (OSError, ET.ParseError):
            missing.append(f"{s} in round {r} (see {r}{kind}-{n}.log)")
            continue
        failed = False
        for c in cases:
            status = c.get("status")
            name = f"{s}: {c.get('name')}"
            if status == "notrun" or c.find("skipped") is not None:
                skips[name] += 1
                continue
            runs[name] += 1
            if status != "run" or c.find("failure") is not None:
                fails[name] += 1
                failed = True
        if rc not in (0, None) and not failed:
            errors.append(f"{s} in round {r} ended with exit {rc}, no test failing (see {r}{kind}-{n}.log)")
# A test skipped everywhere skips by design (no such tool here, say); one
# skipped only in some rounds met a condition that should not have been.
uneven = sorted(n for n in skips if runs[n])
print(f"== Failures in {rounds} round(s), per test ({sum(runs.values())} test runs in {out})")
for name, n in sorted(fails.items(), key=lambda kv: (-kv[1], kv[0])):
    print(f"   {n} of {runs[name]}  {name}")
if not fails and not uneven:
    print("   none")
for name in uneven:
    print(f"   skipped in {skips[name]} of {skips[name] + runs[name]} rounds, run in the others:  {name}")
always = sorted(n for n in skips if not runs[n])
if always:
    print("== Skipped in every round: " + ", ".join(always))
for m in missing:
    print(f"   no results: {m}")
for e in errors:
    print(f"   suite error: {e}")
sys.exit(1 if fails or uneven or missing or errors else 0)
PY
