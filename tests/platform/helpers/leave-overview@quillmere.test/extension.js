// For the desktop tests only: GNOME Shell starts in its overview, where no
// window has the focus; a user leaves it before working in a window.
const Main = imports.ui.main;

let startupHandler = 0;

function init() {
}

function enable() {
    if (Main.layoutManager._startingUp)
        startupHandler = Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {
    if (startupHandler)
        Main.layoutManager.disconnect(startupHandler);
    startupHandler = 0;
}
