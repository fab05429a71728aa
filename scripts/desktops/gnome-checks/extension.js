// For the end-to-end checks' private sessions only: the shell's Eval call
// (and its Screenshot, to any caller) answers only in unsafe mode, and the
// checks ask through it what the shell itself shows (the windows of its
// overview).
//
// On Wayland the checks also need a pointer and a keyboard that act as a
// real mouse and keyboard do (events the compositor itself handles and
// passes on, which XTEST requests into XWayland are not): Clutter virtual
// devices, kept here between Eval calls, as globalThis.pelvorinChecks:
//   move(x, y)        the pointer to x,y of the stage (the screen)
//   click(button)     press and release (1 left, 2 middle, 3 right)
//   keys(chord...)    each chord ("Down", "Alt_L+F4") pressed in order and
//                     released in reverse; names are Clutter's KEY_ names
//   press(name), release(name)  one key held down (Alt for the switcher)
//   focusHistory      the windows given the focus, oldest first (their
//                     descriptions; "-" for none), the last 100
const {Clutter, GLib} = imports.gi;

class Checks {
    // The devices are made as the shell starts: a device's first events,
    // sent while it was still being added, were seen lost (a popup menu's
    // first key, on Wayland).
    constructor() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._time = 0;
        this.focusHistory = [];
        this._focusId = global.display.connect('notify::focus-window', () => {
            const w = global.display.focus_window;
            this.focusHistory.push(w ? w.get_description().split(' ')[0] : '-');
            this.focusHistory.splice(0, this.focusHistory.length - 100);
        });
    }

    destroy() {
        global.display.disconnect(this._focusId);
    }

    // Event times in microseconds, each later than the one before.
    _now() {
        this._time = Math.max(this._time + 1000, GLib.get_monotonic_time());
        return this._time;
    }

    _keyval(name) {
        const keyval = Clutter[`KEY_${name}`];
        if (keyval === undefined)
            throw new Error(`no key ${name}`);
        return keyval;
    }

    move(x, y) {
        this._pointer.notify_absolute_motion(this._now(), x, y);
    }

    click(button) {
        this._pointer.notify_button(this._now(), button, Clutter.ButtonState.PRESSED);
        this._pointer.notify_button(this._now(), button, Clutter.ButtonState.RELEASED);
    }

    press(name) {
        this._keyboard.notify_keyval(this._now(), this._keyval(name), Clutter.KeyState.PRESSED);
    }

    release(name) {
        this._keyboard.notify_keyval(this._now(), this._keyval(name), Clutter.KeyState.RELEASED);
    }

    keys(...chords) {
        for (const chord of chords) {
            const names = chord.split('+');
            names.forEach(n => this.press(n));
            names.reverse().forEach(n => this.release(n));
        }
    }
}

class Extension {
    enable() {
        global.context.unsafe_mode = true;
        globalThis.pelvorinChecks = new Checks();
    }

    disable() {
        globalThis.pelvorinChecks?.destroy();
        delete globalThis.pelvorinChecks;
        global.context.unsafe_mode = false;
    }
}

function init() {
    return new Extension();
}
