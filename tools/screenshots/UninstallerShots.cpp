// UninstallQuillmere's window in English.

#include "ShotRegistry.h"

#include "uninstaller/AppDelegate.h"

#include <QSettings>
#include <QTemporaryDir>

namespace quill::shots {

namespace {

const RegisterShot uninstaller("UninstallQuillmere", [] {
    // Its language choice is stored: keep it out of the user's own settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QByteArray resources = qgetenv("QUILLMERE_RESOURCES_DIR");
    qputenv("QUILLMERE_RESOURCES_DIR", QUILLMERE_SOURCE_DIR "/uninstaller");
    uninstaller::AppDelegate window;
    window.applicationDidFinishLaunching({QStringLiteral("en-US")});
    const QImage shot = grabWindow(&window);
    qputenv("QUILLMERE_RESOURCES_DIR", resources);
    return shot;
});

} // namespace

} // namespace quill::shots
