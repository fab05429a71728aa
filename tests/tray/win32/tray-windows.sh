# What tests/tray/check-tray.sh checks of the Windows TrayDemo under Wine
# besides what both builds do (sourced by it, never run): the application
# window's extended style and visibility after each command, the shell's
# restart (its icons forgotten, then TaskbarCreated), and the activation
# changes that hide the application window while the icon is in the tray.
# It uses check-tray.sh's own icon helpers (icons_are, icon_count,
# tray_icons, click_icon) and $form, $runner.
#   style_after CMD BITS        the style after CMD has WS_EX_TOOLWINDOW
#                               (128) or WS_EX_CONTROLPARENT (65536) alone
#                               of the two as BITS (Windows may add others,
#                               WS_EX_WINDOWEDGE for a captioned window)
#   visible_after CMD 0|1       the application window's visibility after CMD
#   windows_after CMD           what the style and the visibility must be
#                               after iconoff, hide or show; fail if not
#   forget_icons                the shell forgets the icon, as a restarted
#                               shell has (the icon deleted from another
#                               process: TrayBroadcast --forget)
#   taskbar_created             the shell's TaskbarCreated: a real broadcast
#                               from another process
#   shell_restart               the icon comes back with TaskbarCreated,
#                               once, working, the taskbar entry as it was
#   activation_hides            an activation change hides the application
#                               window while the icon is active
# The program's state line ends "exstyle N visible V" under Windows:
# tests/lib/checks.sh's demo_states reads it, as "ENTRY VISIBLE STYLE".
tray_broadcast=${TRAY_BROADCAST:-}

style_after() {
    local style
    read -r _ _ style < <(demo_state "$1") || return 1
    [[ $style =~ ^[0-9]+$ ]] && (((style & 65664) == $2))
}
visible_after() {
    local visible
    read -r _ visible _ < <(demo_state "$1") || return 1
    [[ $visible == "$2" ]]
}
windows_after() {
    case $1 in
    iconoff)
        style_after iconoff 65536 || fail "switching off did not restore WS_EX_CONTROLPARENT"
        visible_after iconoff 1 || fail "switching off left the application window hidden"
        ;;
    hide) style_after hide 128 || fail "HideFromTaskBar True did not set WS_EX_TOOLWINDOW" ;;
    show) style_after show 65536 || fail "HideFromTaskBar False did not restore the style" ;;
    esac
}
# True once the application window is hidden; its visibility, asked for now.
app_hidden() { demo_ask_state && visible_after state 0; }
app_visible() {
    local visible
    demo_ask_state || return 1
    read -r _ visible _ < <(demo_state) && echo "$visible"
}

forget_icons() { "$runner" "$tray_broadcast" --forget >/dev/null 2>&1; }
taskbar_created() { "$runner" "$tray_broadcast" TaskbarCreated >/dev/null 2>&1; }

# The shell restarts: the icons it showed are gone, and its TaskbarCreated
# brings the icon back, once, working, with the taskbar entry as it was.
shell_restart() {
    local state_before skipped_before='' skipped
    demo_ask_state || fail "no state before the restart"
    state_before=$(demo_state)
    [ -z "$form" ] || skipped_before=$(skips_taskbar "$form" && echo yes || echo no)
    forget_icons || fail "could not make the shell forget the icon"
    poll 10 icons_are 0 || fail "the icon stayed after the shell forgot it"
    taskbar_created || fail "could not send TaskbarCreated"
    poll 10 icons_are 1 || fail "TaskbarCreated did not bring the icon back once (found $(icon_count))"
    # Again while the icon is there: the shell refuses a second add.
    taskbar_created || fail "could not send TaskbarCreated"
    demo_ask_state || fail "no state after TaskbarCreated"
    icons_are 1 || fail "TaskbarCreated with the icon there gave $(icon_count) icons"
    [ "$(demo_state)" = "$state_before" ] ||
        fail "TaskbarCreated changed the application window: $state_before, then $(demo_state)"
    if [ -n "$form" ]; then
        skipped=$(skips_taskbar "$form" && echo yes || echo no)
        [ "$skipped" = "$skipped_before" ] || fail "TaskbarCreated changed the taskbar entry (skipped: $skipped_before, then $skipped)"
    fi
    icon=$(tray_icons | head -n1)
    click_icon 1 0 0 click || fail "the left click on the icon added again did not reach TryIconOnClick"
}

# Another program becomes active and then this one again: each change of
# activation hides the application window while the icon is active.
activation_hides() {
    local front shown shown_again=''
    other_window
    # The program's front window: the form (Wine draws it as an X window of
    # the form's size too).
    front=$form
    [ -n "$front" ] || front=$(demo_form) || fail "no window of the program to activate"
    # From a settled state with the application window shown. The left
    # click showed it and activated the program, and that activation may
    # hide it again (where the program learns of it only after the window
    # shows). Then the icon is switched off (which shows the window, with no
    # activation rule while it is off), the program activated and left to
    # settle, and the icon switched on again: its style change hides the
    # window and shows it, unactivated. Under Wine the window manager then
    # gives the shown window the focus, an activation change of its own, and
    # the window is hidden again: nothing but the rule hides it once it is
    # shown.
    for _ in 1 2; do
        shown=$(settled 10 app_visible) || fail "the application window's state did not settle"
        [ "$shown" = 1 ] && break
        [ "$shown" = 0 ] || fail "the application window's state reads \"$shown\""
        # Hidden again after it was seen shown with the icon on: only the
        # activation rule does that.
        [ -z "$shown_again" ] || break
        demo_send iconoff
        poll 10 icons_are 0 || fail "the icon stayed after switching off"
        x11_activate "$front" || fail "could not activate the program"
        [ "$(settled 10 app_visible)" = 1 ] || fail "with the icon off the application window did not stay shown"
        demo_send iconon
        poll 10 icons_are 1 || fail "switching on again gave $(icon_count) icons"
        visible_after iconon 1 || fail "switching the icon on again left the application window hidden"
        shown_again=1
    done
    if [ "$shown" = 1 ]; then
        # The program is made active, whatever it was, and loses the
        # activation to the other window, which keeps it (Qt reports the
        # application inactive only once the focus has stayed away a
        # moment, so the last change always counts).
        x11_activate "$front" || fail "could not activate the program"
        x11_activate "$other" || fail "could not activate the other window"
        poll 10 app_hidden || fail "the activation change did not hide the application window"
    fi
}
