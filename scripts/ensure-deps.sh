#!/usr/bin/env bash
# Install the missing Debian packages of the named groups of
# deps/debian-packages.txt (every group when none is named).
# Usage: scripts/ensure-deps.sh [--list|--missing] [GROUP...]
#   --list     print the groups' packages, one a line, and install nothing
#   --missing  print those of them that are not installed, and install nothing
# PELVORIN_DEPS_LIST names another list file.
set -euo pipefail
list=${PELVORIN_DEPS_LIST:-"$(dirname "$0")/../deps/debian-packages.txt"}
print=''
case ${1:-} in
--list) print=all; shift ;;
--missing) print=missing; shift ;;
esac

# The groups' packages: lines after a "[group]" header, comments dropped.
mapfile -t known < <(sed -n 's/^\[\([a-z0-9-]*\)\].*/\1/p' "$list")
for g in "$@"; do
    [[ " ${known[*]} " == *" $g "* ]] || { echo "ensure-deps: no group '$g' in $list (groups: ${known[*]})" >&2; exit 2; }
done
mapfile -t wanted < <(awk -v groups=" $* " '
    { sub(/#.*/, "") }
    /^\[[a-z0-9-]+\]/ { g = substr($1, 2, length($1) - 2); next }
    groups == "  " || index(groups, " " g " ") { for (i = 1; i <= NF; i++) if (!seen[$i]++) print $i }
' "$list")
if [[ $print == all ]]; then
    ((${#wanted[@]} == 0)) || printf '%s\n' "${wanted[@]}"
    exit 0
fi
((${#wanted[@]})) || exit 0
# One dpkg-query for all names (fast). Unknown names print nothing; removed ones
# show e.g. "deinstall ok config-files": only "install ok installed" counts.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
                         awk '$2 == "install" && $4 == "installed" { print $1 }')
missing=()
for p in "${wanted[@]}"; do
    [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [[ $print == missing ]]; then
    printf '%s\n' "${missing[@]}"
    exit 0
fi

if ((EUID == 0)); then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "ensure-deps: missing Debian packages: ${missing[*]}" >&2
    echo "ensure-deps: as root, run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "ensure-deps: installing ${missing[*]}" >&2
# sudo drops the environment, so DEBIAN_FRONTEND goes through env.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
