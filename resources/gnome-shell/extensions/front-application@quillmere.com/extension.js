// Quillmere: tells the Quillmere programs (over the session bus) the pid of
// the window in focus, so that their per-application settings follow Wayland
// windows as well as X11 ones. The programs ask again with the signal Query.
const { Gio, GLib } = imports.gi;

const SERVICE = 'com.quillmere.FrontApplication';
const PATH = '/com/quillmere/FrontApplication';
const INTERFACE = 'com.quillmere.FrontApplication';

let focusHandler = 0;
let querySubscription = 0;

// A pid of 0 says that no window has the focus (GNOME starts in its overview):
// the programs then know that the extension runs.
function report() {
    const window = global.display.focus_window;
    const pid = window ? Math.max(window.get_pid(), 0) : 0;
    Gio.DBus.session.call(SERVICE, PATH, INTERFACE, 'ActiveWindowChanged',
        new GLib.Variant('(ss)', [String(pid), 'gnome-shell']), null,
        Gio.DBusCallFlags.NO_AUTO_START, 2000, null, null);
}

function init() {
}

function enable() {
    focusHandler = global.display.connect('notify::focus-window', report);
    querySubscription = Gio.DBus.session.signal_subscribe(null, INTERFACE, 'Query', PATH, null,
        Gio.DBusSignalFlags.NONE, report);
    report();
}

function disable() {
    if (focusHandler)
        global.display.disconnect(focusHandler);
    if (querySubscription)
        Gio.DBus.session.signal_unsubscribe(querySubscription);
    focusHandler = 0;
    querySubscription = 0;
}
