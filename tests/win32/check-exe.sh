#!/usr/bin/env sh
# The Windows program as built: a GUI-subsystem exe that imports system DLLs
# only (libgcc, libstdc++ and winpthread are linked in statically).
# Usage: check-exe.sh OBJDUMP PELVORIN.EXE
set -eu
objdump=$1 exe=$2
headers=$("$objdump" -p "$exe")
echo "$headers" | grep -q '^Subsystem[[:space:]]*00000002' || { echo "not a GUI-subsystem program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $dlls
for dll in $dlls; do
    case $dll in
        kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | shell32.dll | comctl32.dll | advapi32.dll) ;;
        *) echo "imports a DLL that is not the system's: $dll"; exit 1 ;;
    esac
done
