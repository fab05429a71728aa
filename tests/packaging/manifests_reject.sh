#!/usr/bin/env bash
# manifests.py must turn down manifests that are wrong, and say why: each
# case changes one thing in a copy of the manifests make package wrote
# and expects the check to fail with a text of its own.
# Usage: manifests_reject.sh MANIFESTS.PY. Exit 77 (skipped) without
# PELVORIN_PACKAGES (make test sets it to build/packages).
set -uo pipefail
check=$1
[[ -n ${PELVORIN_PACKAGES:-} ]] || { echo "PELVORIN_PACKAGES is not set (make package, then make test): skipped"; exit 77; }
. "$(dirname "$0")/../lib/checks.sh"
checks_named package.manifests_reject
failed=0 FAIL_GOES_ON=1
x11_tmpdir tmp manifests

# FILE (under the packages folder), sed EXPRESSION, the fault reported.
# A hash is made wrong by changing its first digit to another (0 to 1, any
# other to 0), whatever the digit is in this build's zips.
cases=(
    "winget/*/*/*.locale.en-US.yaml|/^License:/d|no License"
    "winget/*/*/*.locale.en-US.yaml|s/^ShortDescription: .*/ShortDescription: \"ab\"/|ShortDescription"
    "winget/*/*/PelvorinWorks.Pelvorin.yaml|s/^ManifestVersion: .*/ManifestVersion: 1.5.0/|ManifestVersion"
    "winget/*/*/*.installer.yaml|0,/InstallerSha256: ./{s/InstallerSha256: 0/InstallerSha256: 1/;t;s/InstallerSha256: ./InstallerSha256: 0/}|InstallerSha256 is not"
    "winget/*/*/*.installer.yaml|s/^InstallerType: zip/InstallerType: exe/|not zip"
    "winget/*/*/*.installer.yaml|s/^NestedInstallerType: portable/NestedInstallerType: exe/|not portable"
    "winget/*/*/*.installer.yaml|s/Pelvorin\\.com\"/Pelvorin.bat\"/|is not in"
    "winget/*/*/*.installer.yaml|s/Architecture: x86/Architecture: x64/|a second installer"
    "winget/*/*/*.installer.yaml|/PortableCommandAlias/d|PortableCommandAlias"
    "winget/*/*/*.installer.yaml|s/^PackageVersion: .*/PackageVersion: 1.0/|PackageVersion"
    "scoop/pelvorin.json|s/\"hash\" : \"0/\"hash\" : \"1/;t;s/\"hash\" : \"./\"hash\" : \"0/|hash is not"
    "scoop/pelvorin.json|s/\"Pelvorin.com\"/\"Pelvorin.bat\"/|bin 'Pelvorin.bat' is not in"
    "scoop/pelvorin.json|s/\"extract_dir\" : \".*\"/\"extract_dir\" : \"elsewhere\"/|is not in"
    "scoop/pelvorin.json|/\"homepage\"/d|no homepage"
    "scoop/pelvorin.json|s/\"version\" : \"/\"version\" : \"0/|version"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r glob expr want <<<"$c"
    ((++n))
    copy=$tmp/$n
    mkdir -p "$copy"
    cp -a "$PELVORIN_PACKAGES"/SHA256SUMS "$PELVORIN_PACKAGES"/*.zip "$PELVORIN_PACKAGES"/winget \
        "$PELVORIN_PACKAGES"/scoop "$copy"/ || { fail "cannot copy $PELVORIN_PACKAGES"; continue; }
    files=("$copy"/$glob)
    [[ -f ${files[0]} ]] || { fail "case $n: no file $glob"; continue; }
    before=$(cat "${files[@]}")
    sed -i "$expr" "${files[@]}"
    [[ $(cat "${files[@]}") != "$before" ]] || { fail "case $n: '$expr' changed nothing in $glob"; continue; }
    out=$(/usr/bin/python3 "$check" "$copy" 2>&1)
    rc=$?
    if ((rc != 1)); then
        fail "case $n ($glob: $expr): the check exited with $rc, not 1: $out"
    elif ! grep -qF -- "$want" <<<"$out"; then
        fail "case $n ($glob: $expr): not reported: $want; it said: $out"
    fi
done
((failed)) || say "all $n changed copies turned down, each for its fault"
exit $failed
