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
# listed in SKIP_ROUNDS (as CTest writes a skip).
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
round=${junit##*/} round=${round%%-*}
if [[ $suite == "${SKIP_SUITE:-}" && " ${SKIP_ROUNDS:-} " == *" $round "* ]]; then
    echo '<testsuite tests="1"><testcase name="t" status="notrun"><skipped message="Skipped"/></testcase></testsuite>' >"$junit"
    echo "100% tests passed, 0 tests failed out of 1"
    exit 0
fi
failure=''
[[ $suite == "${FAIL_SUITE:-}" ]] && failure='<failure message="Failed"/>'
echo "<testsuite tests=\"1\"><testcase name=\"t\" status=\"run\">$failure</testcase></testsuite>" >"$junit"
if [[ -n $failure ]]; then echo "0% tests passed, 1 tests failed out of 1"; exit 8; fi
echo "100% tests passed, 0 tests failed out of 1"
if [[ $suite == "${EXIT_SUITE:-}" ]]; then for i in $(seq 50); do echo "desktop log line $i"; done; exit 1; fi
FAKE
chmod +x "$tmp/scripts/xsession.sh" "$tmp/scripts/test-repeat.sh"
failures=0
# expect WHAT WANT_RC PATTERN ENV...: one run of two rounds on the "kde" desktop.
expect() {
    local what=$1 want=$2 pattern=$3 rc=0 output
    shift 3
    output=$(env "$@" "$tmp/scripts/test-repeat.sh" 2 "$tmp/out" kde 2>&1) || rc=$?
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
exit $((failures > 0))
