// The export dialog's two pages and the import dialog's pages in both modes.

#include "ShotRegistry.h"

#include "agent/pages/profiles/ExportConfigWidget.h"
#include "agent/pages/profiles/ExportUserSettings.h"
#include "agent/pages/profiles/ImportUserSettings.h"
#include "agent/store/GlobalData.h"

#include "quillmere_profilepages_autogen/include/ui_ExportUserSettings.h"
#include "quillmere_profilepages_autogen/include/ui_ImportUserSettings.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>

namespace quill::shots {

namespace {

// Two applications, one with a display name of the user's.
QImage withApplications(const std::function<QImage()> &take)
{
    // The list and the map are global, so they are filled before `take` builds its dialog. Both
    // use the full path as the key: Draw.app appears in each, while Inkwell.app is only in the
    // list and so has no display name.
    CGlobalData::g_Applist = QStringList{QStringLiteral("/Applications/Draw.app"), QStringLiteral("/Applications/Inkwell.app")};
    CGlobalData::EditAppMap.insert(QStringLiteral("/Applications/Draw.app"),
                                   tagEditAppNode{QStringLiteral("My Draw"), QStringLiteral("Comic pages"), 1});
    // `take` runs to its end here, and the dialog local to it is destroyed before the globals are
    // emptied. Clearing drops everything in them rather than restoring earlier contents, so each
    // shot has to set up its own applications.
    const QImage image = take();
    CGlobalData::g_Applist.clear();
    CGlobalData::EditAppMap.clear();
    return image;
}

// Both pictures come from the same set-up. With `namePage` false the dialog is taken as it opens,
// with the remote radio button checked; with true it is first moved on by a click on its OK
// button.
QImage exportDialog(bool namePage)
{
    return withApplications([namePage] {
        ExportUserSettings dialog(nullptr);
        dialog.SetDriverVersion(QStringLiteral("1.3.5"));
        dialog.SetDriverLanguage(QStringLiteral("English"));
        dialog.SetRemoteRadioEnable(true, nullptr);
        dialog.MenuSelectedAction(QString(), 1);
        dialog.form()->ExportRemoteSettingRadio->setChecked(true);
        if (namePage) {
            // `click()` runs directly connected slots before it returns, so the note is filled in
            // after the dialog has reacted. The lookup goes by object name, which has to stay the
            // same as in the form.
            dialog.form()->RemoteKeystoreDiaOKBtn->click();
            dialog.namePage()->findChild<QTextEdit *>(QStringLiteral("ExportFileNoteTextEdit"))
                ->setPlainText(QStringLiteral("Brushes for the comic pages."));
        }
        return grabWindow(&dialog);
    });
}

const RegisterShot exportChoice("ExportUserSettings_choice", [] { return exportDialog(false); });
const RegisterShot exportName("ExportUserSettings_name", [] { return exportDialog(true); });

// `page` counts the buttons pressed before the picture: 0 for none, 1 for Import, 2 for Import and
// then Continue.
QImage importDialog(bool all, int page)
{
    return withApplications([all, page] {
        QTemporaryDir folder;
        const QString path = folder.path() + (all ? QStringLiteral("/Quillmere-Settings_All_Mac_2026-12-01.pcfg")
                                                  : QStringLiteral("/Quillmere-Settings_My Draw_Mac_2026-12-01.rmcfg"));
        // Both modes write the same content; only the file name and its extension differ. `folder`
        // is declared before the dialog and so outlives it, keeping the file on disk until the
        // picture is taken.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("<RemoteExportApp><FileNotes><DataCreated>2026-12-01</DataCreated><OS>Mac</OS>"
                    "<LanguageSource>English</LanguageSource><KeyboardSource>0</KeyboardSource>"
                    "<DriverVersion>1.3.5</DriverVersion><AppRename>My Draw</AppRename><AppTureName>Draw.app</AppTureName>"
                    "<Notes>Brushes for the comic pages.</Notes></FileNotes></RemoteExportApp>");
        // Closing flushes the buffered text, so the file is complete before the dialog is given
        // its path.
        f.close();
        ImportUserSettings dialog(nullptr);
        dialog.SetImportAllSettings(all);
        dialog.SetCurrentDriverVersion(QStringLiteral("1.3.5"), QStringLiteral("English"));
        dialog.SetApplicationSelectIndex(all ? 1 : 1, all ? QString() : QStringLiteral("My Draw"));
        dialog.SetImportFilePath(path, QString());
        // The tests add up instead of excluding each other: page 2 passes both, because Continue
        // is pressed only after Import.
        if (page >= 1)
            dialog.form()->ImportUseDialogImportBtn->click();
        if (page >= 2)
            dialog.form()->ImportBackupDialogContinueBtn->click();
        return grabWindow(&dialog);
    });
}

const RegisterShot importOne("ImportUserSettings_application", [] { return importDialog(false, 0); });
const RegisterShot importAll("ImportUserSettings_all", [] { return importDialog(true, 0); });
// The question is pictured for a single application only; the page after it is taken in both
// modes.
const RegisterShot importQuestion("ImportUserSettings_backupQuestion", [] { return importDialog(false, 1); });
const RegisterShot importBackupOne("ImportUserSettings_backupApplication", [] { return importDialog(false, 2); });
const RegisterShot importBackupAll("ImportUserSettings_backupAll", [] { return importDialog(true, 2); });

} // namespace

} // namespace quill::shots
