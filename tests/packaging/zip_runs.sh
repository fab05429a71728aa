#!/usr/bin/env bash
# The Windows zip as a user gets it: Pelvorin-<version>-ARCH.zip unpacks to a
# folder of the same name with Pelvorin.exe and the console program
# Pelvorin.com (those this tree ships, byte for byte), README.md with the docs/ it links to (every relative link of it
# leads to a file in the folder) and LICENSE.txt (the licence with Windows
# line ends), and the unpacked exe passes the same driven checks as the
# built one.
# Usage: zip_runs.sh WINE DRIVER BUILT_EXE ARCH LICENSE. Exit 77 (skipped)
# without PELVORIN_PACKAGES (make test sets it to build/packages).
set -uo pipefail
wine=$1 driver=$2 built=$3 arch=$4 license=$5
[[ -n ${PELVORIN_PACKAGES:-} ]] || { echo "PELVORIN_PACKAGES is not set (make package, then make test): skipped"; exit 77; }
. "$(dirname "$0")/../lib/checks.sh"

zips=("$PELVORIN_PACKAGES"/Pelvorin-*-"$arch".zip)
((${#zips[@]} == 1)) && [[ -f ${zips[0]} ]] || fail "not one Pelvorin-*-$arch.zip in $PELVORIN_PACKAGES: ${zips[*]}"
zip=$(realpath "${zips[0]}")
name=$(basename "$zip" .zip)
x11_tmpdir tmp zip

unzip -q "$zip" -d "$tmp" || fail "unzip $zip"
listed=$(cd "$tmp" && find . -type f ! -path "./$name/docs/*" | sort | tr '\n' ' ')
[[ $listed == "./$name/LICENSE.txt ./$name/Pelvorin.com ./$name/Pelvorin.exe ./$name/README.md " ]] || fail "the zip holds: $listed"
docs=$(cd "$tmp/$name" && find docs -type f ! -name '*.md')
[[ -z $docs ]] || fail "the zip's docs/ holds more than the docs: $docs"
links=$(grep -o '](\([^)#]*\)' "$tmp/$name/README.md" | sed 's/^](//' | grep -v -E '^(https?:|mailto:)' | sort -u)
[[ -n $links ]] || fail "README.md links to nothing"
for l in $links; do
    [[ -f $tmp/$name/$l ]] || fail "README.md links to $l, which the zip does not hold"
done
cmp -s "$tmp/$name/Pelvorin.exe" "$built" || fail "its Pelvorin.exe is not $built"
cmp -s "$tmp/$name/Pelvorin.com" "${built%.exe}.com" || fail "its Pelvorin.com is not ${built%.exe}.com"
sed 's/$/\r/' "$license" | cmp -s - "$tmp/$name/LICENSE.txt" || fail "LICENSE.txt is not the licence"
grep -q '^# Pelvorin' "$tmp/$name/README.md" || fail "README.md is not the README"

for check in window title about; do
    "$wine" "$driver" "$check" "$tmp/$name/Pelvorin.exe" || fail "the unpacked exe fails the $check check"
done
echo "$name.zip: the shipped exe and console program, README.md with its docs and LICENSE.txt; the exe passes window, title, about"
