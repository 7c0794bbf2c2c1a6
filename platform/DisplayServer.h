#pragma once
// Which display server a program's windows go to, and its end when that
// server goes.
//
// The programs are X11 clients (of XWayland in a Wayland session): the
// displays and their turns, the front application, the hot keys and the keys
// posted through XTest are read and made through X11, and a window is placed
// where the X server shows it. Qt on its own makes a program a Wayland client
// where the session says it is a Wayland one and Qt's Wayland platform is
// installed (upstream's Qt 5.15 but on GNOME, Debian's on every desktop). So
// each program's application object is made with Qt's X11 platform wherever
// an X server is there (DISPLAY is set) and the user chose no platform
// (QT_QPA_PLATFORM is unset or empty, no "-platform" argument). The choice
// goes to Qt as an argument of the application object, never into the
// environment: the programs a program starts (the driver, the agent, the
// guide, an updater, an application a key opens) get the environment as the
// user left it.
//
// A program that runs on Wayland all the same (the user chose it) ends when
// its compositor goes as it ends when its X server goes: its line says so and
// its last work is done (ProgramEnd.h's endAtOnce), where Qt would end it on
// the spot.

#include <QByteArray>
#include <QByteArrayList>

#include <vector>

namespace quill::platform {

// The platform to give Qt for a program started with `arguments` (its own,
// the program's name first) where DISPLAY is `display` and QT_QPA_PLATFORM
// `chosen`: "xcb" where an X server is there and the user chose no platform,
// else empty (Qt's own choice, the user's).
QByteArray qtPlatformToChoose(const QByteArray &display, const QByteArray &chosen, const QByteArrayList &arguments);

// The arguments a program's application object is made with: the program's
// own, then "-platform xcb" where qtPlatformToChoose says so for this
// program's environment. Made before the application object and kept as long
// as it lives (Qt keeps the count and the array); Qt takes the platform out
// of them again, so the program's arguments read as they were given.
class ApplicationArguments
{
public:
    ApplicationArguments(int argc, char **argv);
    ApplicationArguments(const ApplicationArguments &) = delete;
    ApplicationArguments &operator=(const ApplicationArguments &) = delete;

    int &count() { return m_count; }
    char **values() { return m_values.data(); }

private:
    int m_count = 0;
    std::vector<char *> m_values;
};

// Ends the program as endAtOnce says once its X server or its Wayland
// compositor is gone, whichever connection finds it out first: Xlib's (see
// X11Errors.h), or Qt's own, which would end the program itself, from the
// making of the application object on. Called by installEndingLog.
void endWhenTheDisplayServerGoes();

} // namespace quill::platform
