#!/usr/bin/env bash
# The Windows program as shipped, read from its headers on the build machine:
# a GUI-subsystem exe (console-subsystem for Pelvorin.com, the console
# program beside it) for the Windows versions docs/windows-build.md names, built for
# release (no debug sections, no symbols), importing system DLLs only
# (libgcc and libstdc++ linked in statically, no winpthreads and none of
# the thread and process calls it brings), the 32-bit one large-address-aware,
# and its SHA-256 in PELVORIN.EXE.sha256 beside it. Every check runs; the
# exit code is 1 when any failed.
# Usage: check-exe.sh OBJDUMP PELVORIN.EXE [SOURCE_DIR]
#   SOURCE_DIR: a path that must not appear in the exe (the build machine's).
set -eu
objdump=$1 exe=$2 source_dir=${3-}
. "$(dirname "$0")/../lib/checks.sh"
# Every check runs: fail says what failed and goes on.
failed=0 FAIL_GOES_ON=1

headers=$("$objdump" -p "$exe")
sections=$("$objdump" -h "$exe")
field() { echo "$headers" | sed -n "s/^$1[[:space:]]*//p" | head -n1; }

magic=$(field Magic)
case ${magic%%[[:space:]]*} in
    020b) format=PE32+ subsystem_version=5.02 ;;
    010b) format=PE32 subsystem_version=4.00 ;;
    *) echo "FAIL: not a PE image (Magic '$magic')"; exit 1 ;;
esac

subsystem=$(field Subsystem)
case ${exe,,} in
    *.com) want_subsystem=00000003 kind=console ;;
    *) want_subsystem=00000002 kind=GUI ;;
esac
case $subsystem in
    $want_subsystem*) ;;
    *) fail "not a $kind-subsystem program: Subsystem $subsystem" ;;
esac
version=$(printf '%d.%02d' "$(field MajorSubsystemVersion)" "$(field MinorSubsystemVersion)")
echo "$format, subsystem version $version"
[ "$version" = "$subsystem_version" ] || fail "subsystem version $version, not $subsystem_version"

characteristics=$(field Characteristics)
echo "characteristics $characteristics"
[ $((characteristics & 0x20)) -ne 0 ] || fail "not large-address-aware (characteristics $characteristics)"

debug=$(echo "$sections" | awk '$2 ~ /^\.debug/ { print $2 }')
[ -z "$debug" ] || fail "debug sections:" $debug
"$objdump" -t "$exe" | grep -q '^no symbols$' || fail "a symbol table"

dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $dlls
[ -n "$dlls" ] || fail "no import table read"
for dll in $dlls; do
    case $dll in
        kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | shell32.dll | comctl32.dll | advapi32.dll) ;;
        *) fail "imports a DLL that is not the system's: $dll" ;;
    esac
done
# The import table lists "vma hint name" under each DLL.
for call in SuspendThread GetThreadContext SetThreadContext OpenProcess; do
    if echo "$headers" | grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$call\$"; then fail "imports $call"; fi
done

if [ -n "$source_dir" ] && grep -qaF "$source_dir" "$exe"; then
    fail "holds the build machine's path $source_dir"
fi

sums=$exe.sha256
if [ ! -f "$sums" ]; then
    fail "no $sums"
else
    name=${exe##*/}
    [ "$(sed 's/^[0-9a-f]\{64\}  //' "$sums")" = "$name" ] || fail "$sums is not one line '<sha-256>  $name'"
    (cd "$(dirname "$exe")" && sha256sum -c --status "$name.sha256") || fail "$sums does not match the exe"
fi

exit $failed
