#!/usr/bin/env bash
# The command line from cmd, as a user types it in the unpacked folder
# (Pelvorin.com and Pelvorin.exe side by side): "pelvorin ..." runs the
# console program, its output goes where cmd redirects it, and its exit
# status reaches %ERRORLEVEL%. Each command runs from a batch file, where
# cmd reads %ERRORLEVEL% line by line as it runs:
#   --print: the six figure lines, each within what the host's /proc/meminfo
#            said from just before to just after (Wine's figures come from it)
#   --print --json: one JSON object with the six figures by the README's
#            names, within the same kind of bracket
#   --help 0, --free notanumber 2 with one line on stderr
#   --watch into a pipe: title lines, and it ends with 0 once the reader goes
#   --autostart on: reg query of the current user's Run key shows the
#            value "Pelvorin" holding the quoted path of Pelvorin.exe;
#            status says on; off deletes it (reg query fails), status says
#            off; the machine's Run keys (HKLM) are as they were
# Every check runs; the exit code is 1 when any failed.
# Usage: console_on_wine.sh WINE PELVORIN.COM PELVORIN.EXE
set -uo pipefail
wine=$1 com=$2 exe=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
checks_named win32.console
failed=0 FAIL_GOES_ON=1

x11_tmpdir stage console
cp "$com" "$stage/Pelvorin.com" && cp "$exe" "$stage/Pelvorin.exe" || { echo "cannot stage the programs in $stage"; exit 1; }
cd "$stage" || exit 1
windir="Z:${stage//\//\\}"

# run NAME LINE...: a batch file of LINEs run by cmd in the folder; its
# output in NAME.out. Each "pelvorin" line is followed by one writing its
# %ERRORLEVEL% to NAME.rc (appended, one a line).
run() {
    local name=$1 line
    shift
    : >"$name.rc"
    {
        echo "@echo off"
        for line in "$@"; do
            printf '%s\r\n' "$line"
            [[ $line == pelvorin* ]] && printf 'echo rc=%%ERRORLEVEL%% >>%s.rc\r\n' "$name"
        done
    } >"$name.bat"
    "$wine" cmd /c "$name.bat" >"$name.out" 2>&1
}
# rcs NAME: the exit statuses the batch file NAME recorded, space-separated.
rcs() { tr -d '\r' <"$1.rc" | sed -n 's/^rc=\([0-9-]*\) *$/\1/p' | tr '\n' ' ' | sed 's/ $//'; }
# Windows text as lines: no carriage returns.
text() { tr -d '\r' <"$1"; }

# sampled CMD...: runs CMD while meminfo_sampler.py reads the host's
# figures, from just before it starts to just after it ends, about every
# millisecond; then lo and hi hold each figure's least and greatest
# reading. Other programs use memory meanwhile (a release moves the figures
# by hundreds of MiB a second): the moment the program read its own lies
# within these readings.
sampled() {
    local sampler rc=0
    rm -f samples.txt samples.ready
    /usr/bin/python3 "$here/meminfo_sampler.py" samples.txt samples.ready &
    sampler=$!
    poll 10 test -e samples.ready || { kill "$sampler"; fail "the /proc/meminfo sampler did not start"; return 1; }
    "$@" || rc=$?
    kill -TERM "$sampler"
    wait "$sampler"
    { read -r -a lo && read -r -a hi; } <samples.txt || fail "the /proc/meminfo sampler gave no readings"
    return $rc
}
# The kernel's count jumps by up to about 2 MiB and back within tens of
# microseconds (per-CPU lists of free pages drained and refilled), faster
# than any reading follows: a figure may lie this far outside the readings
# (as in the driver's and the X11 checks' brackets, docs/tests.md).
jitter=8
# within WHAT VALUE I: VALUE lies within figure I's readings, give or take
# the jitter.
within() {
    local what=$1 v=$2 i=$3
    if [[ ! $v =~ ^-?[0-9]+$ ]] || ((v < lo[i] - jitter || v > hi[i] + jitter)); then
        fail "$what is $v, not within [${lo[$i]}, ${hi[$i]}] ± $jitter (/proc/meminfo before, meanwhile and after)"
    fi
}

# --print: six lines, the window's prefixes, a number and " Mb" each.
sampled run print "pelvorin --print > print.txt"
[[ $(rcs print) == 0 ]] || fail "pelvorin --print: %ERRORLEVEL% $(rcs print), not 0 (cmd said: $(text print.out))"
mapfile -t lines < <(text print.txt)
prefixes=("Total Memory  : " "Ridi  Zurory  : " "Swap file     : " "Avail. page   : " "Disk usage    : "
          "Total MemoryV : ")
if ((${#lines[@]} != 6)); then
    fail "print.txt holds ${#lines[@]} lines, not six: $(text print.txt)"
else
    figures=()
    for i in 0 1 2 3 4 5; do
        line=${lines[$i]}
        if [[ ${line:0:16} != "${prefixes[$i]}" || ! ${line:16} =~ ^(-?[0-9]+)\ Mb$ ]]; then
            fail "line $((i + 1)) of print.txt is '$line', not '${prefixes[$i]}N Mb'"
            figures+=(x)
        else
            figures+=("${BASH_REMATCH[1]}")
        fi
    done
    within "Total Memory" "${figures[0]}" 0
    within "Ridi  Zurory (available)" "${figures[1]}" 1
    within "Swap file (used page file)" "${figures[2]}" 2
    within "Avail. page" "${figures[3]}" 3
    # A 64-bit process's address space under Wine: 128 TiB.
    [[ ${figures[4]} == 134217728 ]] || fail "Disk usage is ${figures[4]}, not 134217728 (128 TiB)"
    [[ ${figures[5]} =~ ^[0-9]+$ ]] && ((figures[5] > 0 && figures[5] < 134217728)) ||
        fail "Total MemoryV is ${figures[5]}, not a part of the address space"
    say "--print: six lines, within /proc/meminfo's bracket: ${figures[*]}"
fi

# --print --json: one object, the six figures by name, within the bracket of
# this run.
sampled run json "pelvorin --print --json > json.txt"
[[ $(rcs json) == 0 ]] || fail "pelvorin --print --json: %ERRORLEVEL% $(rcs json), not 0"
if ! values=$(/usr/bin/python3 - json.txt "${lo[*]}" "${hi[*]}" "$jitter" <<'EOF'
import json, sys
text = open(sys.argv[1], encoding="ascii").read()
obj = json.loads(text)
if not isinstance(obj, dict):
    sys.exit(f"not an object: {text!r}")
lows, highs = ([int(v) for v in s.split()] for s in sys.argv[2:4])
jitter = int(sys.argv[4])
names = ["TotalMem", "FreeMemory", "SwapOcupied", "FreeHard", "DiskUsage", "TotalMemV"]
if sorted(obj) != sorted(names) or not all(type(obj[n]) is int for n in names):
    sys.exit(f"not the six figures {names} as whole numbers: {obj}")
# Each host figure within its bracket, as for the lines.
for i, name in enumerate(names[:4]):
    if not lows[i] - jitter <= obj[name] <= highs[i] + jitter:
        sys.exit(f"{name} is {obj[name]}, not within [{lows[i]}, {highs[i]}] ± {jitter} "
                 "(/proc/meminfo before, meanwhile, after)")
if obj["DiskUsage"] != 134217728 or not 0 < obj["TotalMemV"] < obj["DiskUsage"]:
    sys.exit(f"the address space figures are not those of a 64-bit process: {obj}")
print(" ".join(f"{k}={v}" for k, v in obj.items()))
EOF
); then
    fail "--print --json: $values (json.txt: $(text json.txt))"
else
    say "--print --json: $values"
fi

# Exit statuses of a good and a bad command line, and the one line on stderr.
run codes "pelvorin --help > help.txt" "pelvorin --free notanumber > free.out 2> free.err"
[[ $(rcs codes) == "0 2" ]] || fail "%ERRORLEVEL% after --help and --free notanumber: $(rcs codes), not 0 2"
[[ -s help.txt ]] && grep -q -- --print help.txt || fail "--help printed no usage naming --print: $(text help.txt)"
[[ $(text free.err | wc -l) == 1 && -s free.err ]] || fail "--free notanumber: not one line on stderr: $(text free.err)"
[[ ! -s free.out ]] || fail "--free notanumber printed on stdout: $(text free.out)"
say "--help: 0; --free notanumber: 2, $(text free.err)"

watch_failed=$failed failed=0
# --watch through cmd into a pipe whose reader leaves after three lines:
# each line the title's text, and the watch ends by itself, quietly, with 0.
if ! watch=$(timeout 60 "$wine" cmd /c "pelvorin --watch --interval 100 2> watch.err" | head -n 3 | tr -d '\r'; echo "status ${PIPESTATUS[*]}"); then
    fail "--watch: the pipeline failed: $watch"
fi
watch_status=$(sed -n 's/^status //p' <<<"$watch")
watch_lines=$(grep -v '^status ' <<<"$watch")
[[ $(grep -c -E '^Ridi Zur : [0-9]+ Mb$' <<<"$watch_lines") == 3 ]] || fail "--watch printed: $watch_lines"
[[ $watch_status == "0 0 0" ]] ||
    fail "--watch into a closed pipe: statuses (cmd, head, tr) $watch_status, not 0 0 0 (124: still running after 60 s)"
[[ ! -s watch.err ]] || fail "--watch said on stderr: $(text watch.err)"
((failed)) || say "--watch | head -n 3: three title lines, then it ended with 0"
((failed |= watch_failed))

# Start at login: the user's Run key only.
user_run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
machine_runs=('HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
              'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Run')
machine() { local k; for k in "${machine_runs[@]}"; do "$wine" reg query "$k" 2>&1 | tr -d '\r'; done; }
query() { "$wine" reg query "$user_run" /v Pelvorin >query.out 2>&1; }
x11_at_exit "'$wine' reg delete '$user_run' /v Pelvorin /f >/dev/null 2>&1"
machine_before=$(machine)
query && fail "the Run key holds a value Pelvorin before --autostart on: $(text query.out)"
run on "pelvorin --autostart on > on.txt" "pelvorin --autostart status > status-on.txt"
[[ $(rcs on) == "0 0" ]] || fail "%ERRORLEVEL% after --autostart on and status: $(rcs on), not 0 0"
if ! query; then
    fail "reg query $user_run /v Pelvorin fails after --autostart on: $(text query.out)"
else
    want="\"$windir\\Pelvorin.exe\""
    got=$(text query.out | sed -n 's/^ *Pelvorin *REG_SZ *//p')
    [[ ${got,,} == "${want,,}" ]] || fail "the value Pelvorin is '$got', not $want: $(text query.out)"
fi
grep -qiw on status-on.txt || fail "--autostart status after on does not say on: $(text status-on.txt)"
run off "pelvorin --autostart off > off.txt" "pelvorin --autostart status > status-off.txt"
[[ $(rcs off) == "0 0" ]] || fail "%ERRORLEVEL% after --autostart off and status: $(rcs off), not 0 0"
query && fail "the value Pelvorin is still there after --autostart off: $(text query.out)"
grep -qiw off status-off.txt || fail "--autostart status after off does not say off: $(text status-off.txt)"
[[ $(machine) == "$machine_before" ]] || fail "the machine's Run keys changed: $(machine)"
say "--autostart on: $want in $user_run; status: $(text status-on.txt | head -n1); off: gone"

exit $failed
