// Quillmere: tells the Quillmere programs (over the session bus) the pid of
// the window in focus, so that their per-application settings follow Wayland
// windows as well as X11 ones, and the pids of the programs that have a
// window, which their list of running programs shows. The programs ask again
// with the signal Query; disabled (but for the lock screen), it says that
// it stopped.
const { Gio, GLib, Meta } = imports.gi;
const Main = imports.ui.main;

const SERVICE = 'com.quillmere.FrontApplication';
const PATH = '/com/quillmere/FrontApplication';
const INTERFACE = 'com.quillmere.FrontApplication';

let focusHandler = 0;
let createdHandler = 0;
let querySubscription = 0;
let windowsPending = 0;
// Each followed window and its handler, taken off when the window goes or
// the extension is disabled.
const followed = new Map();

// A pid of 0 says that no window has the focus (GNOME starts in its overview):
// the programs then know that the extension runs.
function report() {
    const window = global.display.focus_window;
    const pid = window ? Math.max(window.get_pid(), 0) : 0;
    Gio.DBus.session.call(SERVICE, PATH, INTERFACE, 'ActiveWindowChanged',
        new GLib.Variant('(ss)', [String(pid), 'gnome-shell']), null,
        Gio.DBusCallFlags.NO_AUTO_START, 2000, null, null);
}

// The pids of the programs with a window of the taskbar's, each once, most
// recently used first.
function reportWindows() {
    windowsPending = 0;
    const pids = [];
    for (const window of global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)) {
        const pid = window.get_pid();
        if (pid > 0 && !window.skip_taskbar && !pids.includes(pid))
            pids.push(pid);
    }
    Gio.DBus.session.call(SERVICE, PATH, INTERFACE, 'WindowsChanged',
        new GLib.Variant('(ss)', [pids.join(' '), 'gnome-shell']), null,
        Gio.DBusCallFlags.NO_AUTO_START, 2000, null, null);
    return GLib.SOURCE_REMOVE;
}

// Windows come and go in bursts, and one that goes is listed until it has
// gone: one report once the shell is idle again.
function windowsChanged() {
    if (!windowsPending && querySubscription)
        windowsPending = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, reportWindows);
}

function reportAll() {
    report();
    windowsChanged();
}

function init() {
}

// Each window tells when it goes.
function follow(window) {
    if (followed.has(window))
        return;
    followed.set(window, window.connect('unmanaged', () => {
        followed.delete(window);
        windowsChanged();
    }));
}

function enable() {
    focusHandler = global.display.connect('notify::focus-window', report);
    createdHandler = global.display.connect('window-created', (display, window) => {
        follow(window);
        windowsChanged();
    });
    global.display.list_all_windows().forEach(follow);
    querySubscription = Gio.DBus.session.signal_subscribe(null, INTERFACE, 'Query', PATH, null,
        Gio.DBusSignalFlags.NONE, reportAll);
    reportAll();
}

// Disabled, it says so: the programs then follow X11 windows again instead
// of keeping its last report. Not when the shell disables it for its lock
// screen: the windows in front stay, and it reports again once unlocked.
function disable() {
    if (!Main.sessionMode.isLocked) {
        Gio.DBus.session.call(SERVICE, PATH, INTERFACE, 'ReporterStopped',
            new GLib.Variant('(s)', ['gnome-shell']), null,
            Gio.DBusCallFlags.NO_AUTO_START, 2000, null, null);
    }
    if (focusHandler)
        global.display.disconnect(focusHandler);
    if (createdHandler)
        global.display.disconnect(createdHandler);
    if (querySubscription)
        Gio.DBus.session.signal_unsubscribe(querySubscription);
    if (windowsPending)
        GLib.source_remove(windowsPending);
    followed.forEach((handler, window) => window.disconnect(handler));
    followed.clear();
    focusHandler = 0;
    createdHandler = 0;
    querySubscription = 0;
    windowsPending = 0;
}
