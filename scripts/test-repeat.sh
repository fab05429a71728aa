#!/usr/bin/env bash
# The end-to-end suites ROUNDS times, each round on fresh sessions: the
# Linux tests on IceWM, the desktop checks on each DESKTOP, the Windows
# tests under Wine (as make test runs them). Then, for every test that
# failed at least once, how often it failed of how often it ran, and every
# test that was skipped in some rounds and run in others (a skip that hides
# a failure: counted as one). Each
# suite's CTest output is kept in OUT/ROUND-SUITE.log, its results in
# OUT/ROUND-SUITE.xml (JUnit), its exit code in OUT/ROUND-SUITE.rc. Exit
# code 1 when anything failed, also a suite that ended with an error while
# all its tests passed (a desktop that died during the run, say).
# Usage: scripts/test-repeat.sh ROUNDS OUT [DESKTOP...]   (CTEST_JOBS: ctest -j)
set -uo pipefail
(($# >= 2)) && [[ $1 =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 ROUNDS OUT [DESKTOP...]" >&2; exit 2; }
rounds=$1 out=$2
shift 2
cd "$(dirname "$0")/.."
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
ctest=(ctest --output-on-failure --no-tests=error "-j${CTEST_JOBS:-1}")

# suite ROUND NAME CMD...: one suite in sessions of its own, its outcome in
# one line.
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
    echo "== Round $r of $rounds"
    suite "$r" icewm scripts/xsession.sh "${ctest[@]}" --test-dir build/linux
    for d; do
        suite "$r" "$d" scripts/xsession.sh --desktop "$d" "${ctest[@]}" --test-dir build/linux -L desktop
    done
    suite "$r" wine scripts/xsession.sh scripts/wine-env.sh "${ctest[@]}" --test-dir build/win64
done

/usr/bin/python3 - "$out" "$rounds" icewm "$@" wine <<'PY'
import collections, os, sys
import xml.etree.ElementTree as ET
out, rounds, suites = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
runs, fails, skips, missing, errors = collections.Counter(), collections.Counter(), collections.Counter(), [], []
for r in range(1, rounds + 1):
    for s in suites:
        path = os.path.join(out, f"{r}-{s}.xml")
        try:
            with open(os.path.join(out, f"{r}-{s}.rc")) as f:
                rc = int(f.read())
        except (OSError, ValueError):
            rc = None
        try:
            cases = ET.parse(path).getroot().iter("testcase")
        except (OSError, ET.ParseError):
            missing.append(f"{s} in round {r} (see {r}-{s}.log)")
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
            errors.append(f"{s} in round {r} ended with exit {rc}, no test failing (see {r}-{s}.log)")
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
