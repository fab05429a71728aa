#!/usr/bin/env sh
# check-exe.sh must turn EXE down, and say why: each FAULT is a text one of
# the "FAIL: " lines of its output must hold. Run on exes that are not the shipped one,
# this shows that those checks fail when they should.
# Usage: check-exe-rejects.sh [--changed-copy|--as-console] OBJDUMP EXE SOURCE_DIR FAULT...
#   --changed-copy: check a copy of EXE (with its .sha256) that has one byte
#   more at its end, instead of EXE itself.
#   --as-console: check a copy of EXE named as the console program
#   (Pelvorin.com), with its .sha256 rewritten for that name.
set -u
changed_copy=false as_console=false
if [ "${1-}" = --changed-copy ]; then changed_copy=true; shift; fi
if [ "${1-}" = --as-console ]; then as_console=true; shift; fi
objdump=$1 exe=$2 source_dir=$3
shift 3
[ $# -gt 0 ] || { echo "no faults named"; exit 2; }
if $changed_copy; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp "$exe" "$exe.sha256" "$tmp/" || exit 2
    exe=$tmp/${exe##*/}
    printf '\0' >>"$exe"
fi
if $as_console; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp "$exe" "$tmp/Pelvorin.com" || exit 2
    exe=$tmp/Pelvorin.com
    (cd "$tmp" && sha256sum Pelvorin.com >Pelvorin.com.sha256) || exit 2
fi
out=$(bash "$(dirname "$0")/check-exe.sh" "$objdump" "$exe" "$source_dir")
rc=$?
echo "$out"
failed=0
[ $rc -eq 1 ] || { echo "check-exe.sh exited with $rc, not 1"; failed=1; }
for fault in "$@"; do
    echo "$out" | grep '^FAIL: ' | grep -qF "$fault" || { echo "not reported: $fault"; failed=1; }
done
exit $failed
