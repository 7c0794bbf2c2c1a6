/*
 * Collects the name, notes and origin details of a settings export and writes the file, either for
 * the whole settings or for one application's profile. The setters and InitUI put values both on
 * the labels and into members, and NotesValues later gathers those members for the file. InitUI
 * therefore has to run before a save, as it sets the date. Both save paths ask for a target,
 * write, and report the outcome in a box.
 */
#include "agent/pages/profiles/ExportConfigWidget.h"

#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/SettingsTransfer.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/SystemInfo.h"
#include "ui_ExportConfigWidget.h"

#include <QDateTime>
#include <QtDebug>

namespace quill {

ExportConfigWidget::ExportConfigWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ExportConfigWidget)
{
    ui->setupUi(this);
    // The English captions, the fallback of every caption key.
    const QPair<QLabel *, const char *> captions[] = {
        {ui->NameExportLabel1, "Created In:"}, {ui->NameExportLabel2, "Date Created:"}, {ui->NameExportLabel3, "OS:Wn"},
        {ui->NameExportLabel4, "Language Source:"}, {ui->NameExportLabel5, "Driver Version:"}};
    // Names QLabel's own setText, since these labels are otherwise filled through a setText with
    // two arguments, caption and value.
    for (const auto &c : captions)
        c.first->QLabel::setText(QString::fromLatin1(c.second));
    m_strOS = QStringLiteral("Mac");
    // Read once, at construction: a layout chosen later does not reach this widget's notes.
    m_strKeyboard = QString::number(CGlobalData::g_key_select);
    // Names and notes may come from anywhere: never read as markup.
    ui->NameExportLabel6->setTextFormat(Qt::PlainText);
    ui->NameExportLabel7->setTextFormat(Qt::PlainText);
}

ExportConfigWidget::~ExportConfigWidget()
{
    delete ui;
}

void ExportConfigWidget::SetDriverLanguage(QString language)
{
    m_strLanguage = language;
    // The language's own name is looked up under "ExportFile." plus its code; the code itself is
    // shown when there is no such text. The file gets the plain code, from m_strLanguage.
    ui->NameExportLabel4->setText(languageText(QStringLiteral("ExportFile.Language")),
                                  languageText(QStringLiteral("ExportFile.") + language, language));
}

void ExportConfigWidget::SetDriverVersion(QString version)
{
    m_strDriverVersion = version;
    ui->NameExportLabel5->setText(languageText(QStringLiteral("ExportFile.Version")), version);
}

// The application names and the backup flag are read here, so they must be set before this call.
void ExportConfigWidget::InitUI(bool allSettings)
{
    const QDateTime now = QDateTime::currentDateTime();
    // One moment gives both forms: hyphens for the notes and the file name, where a slash would
    // separate folders, and slashes for the label.
    m_strDate = now.toString(QStringLiteral("yyyy-MM-dd"));
    ui->NameExportLabel2->setText(languageText(QStringLiteral("ExportFile.Date")),
                                  now.toString(QStringLiteral(" yyyy/MM/dd")));
    setTranslatedText(ui->NameExportLabel6, "ExportFile.Name");
    setTranslatedText(ui->NameExportLabel7, "ExportFile.Notes");
    // The dialog names this system; the file's platform field keeps the
    // value other programs read (m_strOS).
    ui->NameExportLabel3->setText(languageText(QStringLiteral("ExportFile.OS"), QStringLiteral("OS:")),
                                  platform::systemName());
    QString name;
    if (allSettings) {
        const QString all = languageText(QStringLiteral("ExportFile.Tip2"));
        // An empty translation leaves the label with the caption it already has.
        if (!all.isEmpty())
            ui->NameExportLabel1->setText(all, QString());
        name = QStringLiteral("Quillmere-Settings_All_") + platform::systemName() + QLatin1Char('_') + m_strDate;
    } else {
        ui->NameExportLabel1->setText(languageText(QStringLiteral("ExportFile.Create")), m_strCreateInApp);
        qCDebug(lcAgent) << "export created in" << m_strCreateInApp;
        name = QStringLiteral("Quillmere-Settings_") + m_strAppName + QLatin1Char('_') + platform::systemName()
               + QLatin1Char('_') + m_strDate;
    }
    if (m_bBackup)
        name += QStringLiteral("_Backup");
    // An application's name may contain characters that do not belong in a file name, so the whole
    // proposal is passed through SafeFileName.
    ui->ExportFileNameTextEdit->setText(SafeFileName(name));
}

FileNotesValues ExportConfigWidget::NotesValues(bool allSettings) const
{
    FileNotesValues v;
    v.date = m_strDate;
    v.os = m_strOS;
    v.language = m_strLanguage;
    v.keyboard = m_strKeyboard;
    v.driverVersion = m_strDriverVersion;
    // An export of the whole settings belongs to no single application, so both name fields stay
    // empty.
    if (!allSettings)
        SplitCreatedInName(m_strCreateInApp, m_strAppName, v.appRename, v.appTureName);
    v.notes = ui->ExportFileNoteTextEdit->toPlainText();
    return v;
}

// Returns the chosen path; the callers take an empty one as a cancelled dialog and stop without a
// message. The name is read from its field again and made into a file name again, because the user
// may have edited the proposal.
QString ExportConfigWidget::AskForTarget(const QString &extension)
{
    // Files are kept in the user's home, which every Linux desktop has.
    QFileDialog dialog(this, languageText(QStringLiteral("Setting.item3"), QStringLiteral("Save as")),
                       platform::homePath() + QLatin1Char('/') + SafeFileName(ui->ExportFileNameTextEdit->text()) + extension,
                       tr("file(*%1)").arg(extension));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly);
    return runFileDialog(dialog);
}

void ExportConfigWidget::ShowError(const char *key, const char *english)
{
    ApplyToAllAPP box(this);
    box.InitLanguageUI(4, QString());
    box.SetEditText(languageText(QString::fromLatin1(key), QString::fromUtf8(english)));
    box.ShowDialogInCenter();
    box.exec();
}

bool ExportConfigWidget::SaveAllToFile()
{
    const QString target = AskForTarget(QStringLiteral(".pcfg"));
    if (target.isEmpty())
        return false;
    const QString config = platform::settingsFolder() + QStringLiteral("/config.xml");
    // There is no default case, so a compiler can point out a newly added result that is not
    // handled here. A failed source and a failed write share one message; failed notes have their
    // own.
    switch (WriteWholeSettingsFile(config, target, NotesValues(true))) {
    case ExportResult::Written:
        break;
    case ExportResult::NotesFailed:
        ShowError("Error.202", "Fail to save configue file's note!");
        return false;
    case ExportResult::SourceFailed:
    case ExportResult::WriteFailed:
        ShowError("Error.201", "Fail to export configue file!");
        return false;
    }
    // A backup skips only the success box; failures above are still shown.
    if (!m_bBackup) {
        ExportSuccessMessageBox box(this);
        box.SetEditText(
            languageText(QStringLiteral("ExportFile.Tip6"), QStringLiteral("All of your settings were successfully exported.")));
        box.ShowDialogInCenter();
        box.exec();
    }
    return true;
}

bool ExportConfigWidget::SaveRemoteConfig(int row)
{
    tagRemoteAppConfigNode *profile = nullptr;
    if (m_pRemote) {
        // Row 0 is the common profile and the applications follow, so row 3 stands for g_Applist
        // entry 2.
        if (row < 1) {
            profile = &m_pRemote->CommonAppConfig;
        } else {
            const auto found = m_pRemote->AppConfigs.constFind(CGlobalData::g_Applist.value(row - 1));
            // The pointer is only borrowed: AppConfigs keeps ownership, and the entry must stay
            // there until the file is written.
            if (found != m_pRemote->AppConfigs.constEnd())
                profile = found->get();
        }
    }
    const QString target = AskForTarget(QStringLiteral(".rmcfg"));
    if (target.isEmpty())
        return false;
    // A profile that was not found is still null here, so the export returns false and the user
    // sees the error after choosing a target.
    if (!SaveRemoteAPPConfigFile(profile, target)) {
        ShowError("Error.201", "Fail to export configue file!");
        return false;
    }
    if (!m_bBackup) {
        ExportSuccessMessageBox box(this);
        box.SetEditText(insertName(
            languageText(QStringLiteral("ExportFile.Tip5"),
                         QStringLiteral("Your settings were successfully exported for the application \"#1\".")),
            QStringLiteral("#1"), m_strAppName));
        box.ShowDialogInCenter();
        box.exec();
    }
    return true;
}

bool ExportConfigWidget::SaveRemoteAPPConfigFile(tagRemoteAppConfigNode *profile, const QString &path)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store || !m_pRemote || !profile)
        return false;
    // Gathered before the store is called. The function passed below holds it by reference, so it
    // may run only during that call, not be kept for later.
    const FileNotesValues values = NotesValues(false);
    // The store finds the profile as it finds it for every save, and writes
    // the file once, complete, over any file at the path.
    return store->ExportRemoteAPPConfig(m_pRemote, profile, path,
                                        [&values](QDomDocument &file, QDomElement &root, QDomElement &copy) {
                                            // The file carries no path of the machine it came from.
                                            const QDomElement first = copy.firstChildElement();
                                            // The path is emptied only if it is the very first
                                            // child node. If text or a comment stands before the
                                            // first element, the comparison fails and nothing is
                                            // changed; the element itself stays in the file.
                                            if (!first.isNull() && first == copy.firstChild().toElement()
                                                && first.tagName() == QLatin1String("path"))
                                                SetNodeText(file, first, QString());
                                            // The notes are added to the root, beside the
                                            // profile's copy and not within it.
                                            AppendFileNotes(file, root, values, false);
                                        });
}

} // namespace quill
