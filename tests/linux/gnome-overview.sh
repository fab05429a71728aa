#!/usr/bin/env bash
# The windows GNOME Shell shows in its Activities overview, one a line as
# "XID TITLE", read from the overview itself (its window clones) through the
# shell's Eval: open the overview, read, close it again. The desktop
# sessions of scripts/xsession.sh let the checks call Eval. Exit 1 when the
# shell does not answer.
#
# Even with animations off the overview takes a few frames to open and to
# close, and until it is closed it holds the shell's modal grab: the shell
# then takes no window activation (an activation sent meanwhile is lost,
# not delayed). So the list is read only once the overview is fully shown,
# and the script returns only once it is fully closed again, each within a
# deadline.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/checks.sh"
eval_js() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1") || return 1
    [[ $out == "(true, "* ]] || return 1
    printf '%s\n' "$out"
}
# "VISIBLE ANIMATING" of the overview, as the shell holds them.
overview_is() { eval_js 'Main.overview.visible + " " + Main.overview.animationInProgress' | grep -qxF "(true, '\"$1\"')"; }
closed() {
    eval_js 'Main.overview.hide(); 1' >/dev/null
    wait_for 20 "the overview to close" overview_is "false false"
}
eval_js 'Main.overview.show(); 1' >/dev/null || exit 1
if ! wait_for 20 "the overview to open" overview_is "true false"; then
    closed
    exit 1
fi
list='Main.overview._overview._controls._workspacesDisplay._workspacesViews[0]._workspaces[0]._windows.map(c => c.metaWindow.get_description().split(" ")[0] + " " + c.metaWindow.get_title()).join("|")'
out=$(eval_js "$list")
rc=$?
closed || exit 1
((rc == 0)) || exit 1
out=${out#(true, \'\"}
out=${out%\"\')}
tr '|' '\n' <<<"$out" | grep .
