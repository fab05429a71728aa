#!/usr/bin/env bash
# scripts/test-repeat.sh, the flake counter, run on suites that a stand-in
# for xsession.sh fakes: a suite whose tests all pass but which ends with an
# error (a desktop that died during the run) counts as a failure, a failing
# test is counted per test, a test skipped in some rounds and run in others
# counts as a failure, one skipped in every round does not, and a clean run
# reports none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/test-repeat-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts"
cp "$here/../../scripts/test-repeat.sh" "$tmp/scripts/"
# The stand-in: one test per suite, "t"; FAIL_SUITE's test fails, EXIT_SUITE
# passes its test and exits 1 after a long tail of log lines (as xsession.sh
# prints a dead desktop's logs), SKIP_SUITE's test is skipped in the rounds
# listed in SKIP_ROUNDS (as CTest writes a skip); every test of the rounds
# of kind FAIL_KIND fails.
cat >"$tmp/scripts/xsession.sh" <<'FAKE'
#!/usr/bin/env bash
suite=icewm junit=''
while (($#)); do
    case $1 in
    --desktop) suite=$2; shift ;;
    scripts/wine-env.sh) suite=wine ;;
    --output-junit) junit=$2; shift ;;
    esac
    shift
done
round=${junit##*/} round=${round%%-*} kind=${junit##*/} kind=${kind%.xml} kind=${kind#*-}
if [[ $kind == *-* ]]; then kind=${kind%%-*}; else kind=quiet; fi
# Whether the memory mover runs during this suite (its command line names
# the copy test-repeat.sh built in OUT).
for c in /proc/[0-9]*/cmdline; do
    [[ $({ tr '\0' ' ' <"$c"; } 2>/dev/null) == "${junit%/*}/memory_mover "* ]] && echo "memory mover running"
done
if [[ $suite == "${SKIP_SUITE:-}" && " ${SKIP_ROUNDS:-} " == *" $round "* ]]; then
    echo '<testsuite tests="1"><testcase name="t" status="notrun"><skipped message="Skipped"/></testcase></testsuite>' >"$junit"
    echo "100% tests passed, 0 tests failed out of 1"
    exit 0
fi
failure=''
[[ $suite == "${FAIL_SUITE:-}" || $kind == "${FAIL_KIND:-}" ]] && failure='<failure message="Failed"/>'
echo "<testsuite tests=\"1\"><testcase name=\"t\" status=\"run\">$failure</testcase></testsuite>" >"$junit"
if [[ -n $failure ]]; then echo "0% tests passed, 1 tests failed out of 1"; exit 8; fi
echo "100% tests passed, 0 tests failed out of 1"
if [[ $suite == "${EXIT_SUITE:-}" ]]; then for i in $(seq 50); do echo "desktop log line $i"; done; exit 1; fi
FAKE
chmod +x "$tmp/scripts/xsession.sh" "$tmp/scripts/test-repeat.sh"
failures=0
# expect WHAT WANT_RC PATTERN ENV...: one run of two rounds on the "kde"
# desktop (with KINDS, of those kinds).
expect() {
    local what=$1 want=$2 pattern=$3 rc=0 output
    shift 3
    output=$(env "$@" "$tmp/scripts/test-repeat.sh" ${KINDS:+--kinds "$KINDS"} 2 "$tmp/out" kde 2>&1) || rc=$?
    if ((rc == want)) && grep -q -- "$pattern" <<<"$output"; then
        echo "ok: $what"
    else
        echo "FAIL: $what: exit $rc (expected $want), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
}
expect "a clean run reports none" 0 "^   none$"
expect "a suite that exits with an error, its tests passing, is a failure" 1 \
    "suite error: kde in round 1 ended with exit 1, no test failing" EXIT_SUITE=kde
expect "its line says so" 1 "kde  *100% tests passed, 0 tests failed out of 1, exit 1" EXIT_SUITE=kde
expect "a failing test is counted per test" 1 "2 of 2  wine: t" FAIL_SUITE=wine
expect "a test skipped in one round and run in the other is a failure" 1 \
    "skipped in 1 of 2 rounds, run in the others:  wine: t" SKIP_SUITE=wine SKIP_ROUNDS=2
expect "a test skipped in every round is listed, not a failure" 0 \
    "Skipped in every round: kde: t" SKIP_SUITE=kde SKIP_ROUNDS="1 2"
# The kinds of round: each counted as suites of its own, the memory
# mover running during the memory rounds' suites only, and stopped after.
mkdir -p "$tmp/tests"
cp -r "$here/../mover" "$tmp/tests/"
# (A small block: this runs beside the other tests.)
export MOVER_MIB=64
KINDS=quiet,memory expect "a kind's failures are counted apart" 1 "2 of 2  wine+memory: t" FAIL_KIND=memory
KINDS=quiet,memory expect "every suite of that kind counted" 1 "2 of 2  kde+memory: t" FAIL_KIND=memory
if grep -q "memory mover running" "$tmp/out/1-memory-icewm.log" "$tmp/out/2-memory-wine.log" &&
    ! grep -q "memory mover running" "$tmp/out/1-icewm.log" "$tmp/out/2-wine.log"; then
    echo "ok: the memory mover runs during the memory rounds only"
else
    echo "FAIL: the memory mover did not run in the memory rounds alone:" >&2
    grep -c "memory mover running" "$tmp/out/"*.log >&2
    failures=$((failures + 1))
fi
grep -q "^moving 64 MiB every 2000 ms" "$tmp/out/1-memory.log" || {
    echo "FAIL: the memory round's log: $(head -c 300 "$tmp/out/1-memory.log")" >&2
    failures=$((failures + 1))
}
left=0
for c in /proc/[0-9]*/cmdline; do
    [[ $({ tr '\0' ' ' <"$c"; } 2>/dev/null) == "$tmp/out/memory_mover "* ]] && left=1
done
((left == 0)) && echo "ok: no memory mover left running" || { echo "FAIL: a memory mover is left running" >&2; failures=$((failures + 1)); }
KINDS=loud expect "an unknown kind is refused" 2 "usage:"
exit $((failures > 0))
