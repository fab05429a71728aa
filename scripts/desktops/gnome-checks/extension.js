// For the end-to-end checks' private sessions only: the shell's Eval call
// answers only in unsafe mode, and the checks ask through it what the
// shell itself shows (the windows of its overview).
class Extension {
    enable() {
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}

function init() {
    return new Extension();
}
