#!/usr/bin/env bash
# The windows GNOME Shell shows in its Activities overview, one a line as
# "XID TITLE", read from the overview itself (its window clones) through the
# shell's Eval: open the overview, read, close it again. The desktop
# sessions of scripts/xsession.sh let the checks call Eval. Exit 1 when the
# shell does not answer.
set -uo pipefail
eval_js() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1") || return 1
    [[ $out == "(true, "* ]] || return 1
    printf '%s\n' "$out"
}
eval_js 'Main.overview.show(); Main.overview.visible' | grep -q true || exit 1
# The clones appear once the overview has laid out its workspace.
list='Main.overview._overview._controls._workspacesDisplay._workspacesViews[0]._workspaces[0]._windows.map(c => c.metaWindow.get_description().split(" ")[0] + " " + c.metaWindow.get_title()).join("|")'
out=$(eval_js "$list")
rc=$?
eval_js 'Main.overview.hide(); 1' >/dev/null
((rc == 0)) || exit 1
out=${out#(true, \'\"}
out=${out%\"\')}
tr '|' '\n' <<<"$out" | grep .
