// UninstallQuillmere's window and the boxes that end it, in English.

#include "ShotRegistry.h"

#include "uninstaller/AppDelegate.h"

#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

namespace quill::shots {

namespace {

// The uninstaller as the user sees it, in English and with its own texts,
// kept out of the user's own settings (its language choice is stored).
QImage withUninstaller(const std::function<QImage(uninstaller::AppDelegate &)> &take)
{
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QByteArray resources = qgetenv("QUILLMERE_RESOURCES_DIR");
    qputenv("QUILLMERE_RESOURCES_DIR", QUILLMERE_SOURCE_DIR "/uninstaller");
    uninstaller::AppDelegate window;
    window.applicationDidFinishLaunching({QStringLiteral("en-US")});
    const QImage shot = take(window);
    qputenv("QUILLMERE_RESOURCES_DIR", resources);
    return shot;
}

QImage outcome(uninstaller::AppDelegate::Outcome o)
{
    return withUninstaller([o](uninstaller::AppDelegate &window) {
        const auto box = window.outcomeBox(o);
        return grabWindow(box.get());
    });
}

const RegisterShot uninstaller("UninstallQuillmere",
                               [] { return withUninstaller([](uninstaller::AppDelegate &w) { return grabWindow(&w); }); });
const RegisterShot removed("UninstallQuillmere_removed", [] { return outcome(uninstaller::AppDelegate::Outcome::Removed); });
const RegisterShot cancelled("UninstallQuillmere_cancelled",
                             [] { return outcome(uninstaller::AppDelegate::Outcome::Cancelled); });
const RegisterShot cannotAsk("UninstallQuillmere_no_authentication_agent",
                             [] { return outcome(uninstaller::AppDelegate::Outcome::CannotAsk); });

} // namespace

} // namespace quill::shots
