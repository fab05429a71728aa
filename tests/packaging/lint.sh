#!/usr/bin/env bash
# The .deb in PELVORIN_PACKAGES by the tools of the field: its desktop entry
# by desktop-file-validate and its AppStream metadata by appstreamcli, both
# with no error or warning (their notes, I: and P:, are printed), and the
# package by lintian with no error (its warnings and notes are printed).
# Usage: lint.sh. Exit 77 (skipped) without PELVORIN_PACKAGES.
set -uo pipefail
id=example.pelvorin.Pelvorin
[[ -n ${PELVORIN_PACKAGES:-} ]] || { echo "PELVORIN_PACKAGES is not set (make package, then make test): skipped"; exit 77; }
. "$(dirname "$0")/../lib/checks.sh"
debs=("$PELVORIN_PACKAGES"/pelvorin_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "not one pelvorin_*.deb in $PELVORIN_PACKAGES: ${debs[*]}"
x11_tmpdir tmp lint
dpkg-deb -x "${debs[0]}" "$tmp/root" || fail "dpkg-deb -x ${debs[0]}"

out=$(desktop-file-validate "$tmp/root/usr/share/applications/$id.desktop" 2>&1)
rc=$?
((rc == 0)) && [[ -z $out ]] || fail "desktop-file-validate: $out"

out=$(appstreamcli validate --no-net --no-color "$tmp/root/usr/share/metainfo/$id.metainfo.xml" 2>&1)
rc=$?
echo "appstreamcli: $out"
((rc == 0)) && ! grep -qE '^(E|W):' <<<"$out" || fail "appstreamcli found errors or warnings"

# Lintian knows the tags; it needs no root and says so when it has it.
out=$(lintian --fail-on error --tag-display-limit 0 --display-info "${debs[0]}" 2>&1)
rc=$?
echo "lintian: ${out:-no tags}"
((rc == 0)) && ! grep -q '^E:' <<<"$out" || fail "lintian found errors"
echo "desktop entry, AppStream metadata and package pass"
