#!/usr/bin/env bash
# Fail when a C or C++ source in the repository is not laid out as
# .clang-format says. Usage: scripts/check-format.sh [--fix]
# (--fix rewrites the files in place instead).
set -euo pipefail
cd "$(dirname "$0")/.."
# Generated sources are left as their generator prints them (a test compares
# the two byte for byte).
generated=(AboutComp/CriptTables.h)
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' "${generated[@]/#/:!}")
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/check-format.$$"; then
    grep -oE '^[^ :]+\.(c|cpp|h):[0-9]+:[0-9]+: (error|warning)' "${TMPDIR:-/tmp}/check-format.$$" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
    echo "check-format: run scripts/check-format.sh --fix (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -n1))" >&2
    rm -f "${TMPDIR:-/tmp}/check-format.$$"
    exit 1
fi
rm -f "${TMPDIR:-/tmp}/check-format.$$"
echo "check-format: ${#files[@]} files as .clang-format says"
