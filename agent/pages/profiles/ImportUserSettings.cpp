/*
 * Shows what a settings file records, lets the user choose the target application, and offers a
 * backup before the caller imports. Page 0 holds the file's details, page 1 the backup question,
 * page 2 the embedded name page that writes the backup. The caller must set the mode, the current
 * version and the target before SetImportFilePath, because that method reads m_bAll,
 * m_strDriverVersion, m_strLanguage and m_strTargetName. The dialog is accepted when the backup is
 * declined or has been written; when it is rejected, m_bBack says whether the user wants to choose
 * another file.
 */
#include "agent/pages/profiles/ImportUserSettings.h"

#include "agent/pages/profiles/ExportConfigWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/store/SettingsTransferFile.h"
#include "agent/widgets/LanguageText.h"
#include "platform/LogCategories.h"
#include "ui_ImportUserSettings.h"

#include <QFileInfo>
#include <QtDebug>

namespace quill {

ImportUserSettings::ImportUserSettings(QWidget *owner) : PentabletDialog(owner), ui(new Ui::ImportUserSettings)
{
    // setupUi connects the on_<widget>_<signal> slots by name; no other connect for them stands
    // here, so widget and slot names must change together.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ImportUserMainWidget);
    // The notes come from the chosen file: shown as written, never as markup.
    ui->ImportNotesText->setTextFormat(Qt::PlainText);
    const QPair<QLabel *, const char *> captions[] = {
        {ui->ImportNameTitle, "Name:"}, {ui->ImportDateCrTitle, "Date Created:"},
        {ui->ImportLanguageTitle, "Language Source:"}, {ui->ImportPlatformTitle, "OS:"},
        {ui->ImportDriverVerTitle, "Driver Version:"}, {ui->ImportCreatedInTitle, "Created In:"}};
    // Plain English captions go in first, through QLabel's own setText and not the two-argument
    // form that SetImportFilePath uses for these titles.
    for (const auto &c : captions)
        c.first->QLabel::setText(QString::fromLatin1(c.second));
    setTranslatedText(ui->ImportUserSettingTitlelabel, "ImportFile.Title");
    setTranslatedText(ui->ImportAppLabel, "ImportFile.ImportTo");
    const QString notes = languageText(QStringLiteral("ExportFile.Notes"));
    // An empty translation leaves the text from the form in place, without a lone colon.
    if (!notes.isEmpty())
        ui->ImportNotesTitle->setText(notes + QLatin1Char(':'));
    setTranslatedText(ui->ImportUserDiaCancelBtn, "Common.back");
    setTranslatedText(ui->ImportBackupDialogBackBtn, "Common.back");
    setTranslatedText(ui->ImportUseDialogImportBtn, "Common.Import");
    setTranslatedText(ui->ImportBackupImportTitleLabel, "ImportFile.BackupImportTitle");
    const QString tips2 = languageText(QStringLiteral("Import.BKImportTips2"));
    if (!tips2.isEmpty())
        ui->ImportTextEdit_1->setPlainText(tips2);
    setTranslatedText(ui->ImportBackupCheckBox, "Import.BackupCheck");
    setTranslatedText(ui->ImportBackupDialogContinueBtn, "Common.continue");
    setTranslatedText(ui->ImportBackupTitlelabel, "ImportFile.BackupTitle");
    setTranslatedText(ui->ImportUserBackDialogCancelBtn, "Common.cancel");
    setTranslatedText(ui->ImportUseDialogBackupBtn, "Common.backup");
    backupPage()->SetBackupConfigValue(true);
    ShowPage(0);
}

ImportUserSettings::~ImportUserSettings()
{
    delete ui;
}

ExportConfigWidget *ImportUserSettings::backupPage() const
{
    return ui->ImportBackupConfigWidget;
}

void ImportUserSettings::ShowPage(int page)
{
    ui->stackedWidget->setCurrentIndex(page);
    QSize main(520, 457);
    // Whole-settings mode has no application rows, so page 0 shrinks from 457 to 373 high.
    if (page == 0 && m_bAll)
        main = QSize(520, 373);
    else if (page == 1)
        main = QSize(520, 315);
    else if (page == 2)
        main = QSize(520, 477);
    ui->ImportUserMainWidget->resize(main);
    ui->stackedWidget->resize(main);
    // 10 pixels of margin on each side: a panel of 520 x 457 gets a window of 540 x 477.
    setFixedSize(540, main.height() + 20);
}

void ImportUserSettings::SetImportAllSettings(bool all)
{
    m_bAll = all;
    // The form is laid out for one application, so false needs no changes. The moves below are not
    // undone by a later call with false.
    if (!all)
        return;
    ui->ImportAppLabel->hide();
    ui->ImportSettingAPPCombox->hide();
    ui->ImportCreatedInTitle->hide();
    ui->ImportNotesTitle->move(12, 126);
    ui->ImportNotesText->move(70, 140);
    ui->ImportUserDiaCancelBtn->move(181, 308);
    ui->ImportUseDialogImportBtn->move(343, 308);
    ui->ImportDialogGroupBox->resize(470, 224);
    // The rows move up where the application row was, above the notes.
    int y = 4;
    for (QWidget *row : {static_cast<QWidget *>(ui->ImportNameTitle), static_cast<QWidget *>(ui->ImportDateCrTitle),
                         static_cast<QWidget *>(ui->ImportLanguageTitle), static_cast<QWidget *>(ui->ImportPlatformTitle),
                         static_cast<QWidget *>(ui->ImportDriverVerTitle)}) {
        // The five rows land at 4, 28, 52, 76 and 100.
        row->move(row->x(), y);
        y += 24;
    }
    ui->ImportDialogGroupBox->move(ui->ImportDialogGroupBox->x(), 64);
    // The constructor sized the window while m_bAll was still false; this applies the lower
    // height.
    ShowPage(ui->stackedWidget->currentIndex());
}

void ImportUserSettings::SetCurrentDriverVersion(QString version, QString language)
{
    m_strDriverVersion = version;
    m_strLanguage = language;
}

void ImportUserSettings::SetApplicationSelectIndex(int index, QString name)
{
    // Rows as in the combo: 0 is "Other", n is g_Applist entry n - 1, and -1 means that the user
    // has to choose.
    m_iTargetIndex = index;
    InitLoadImportInfo(name);
}

void ImportUserSettings::InitLoadImportInfo(const QString &name)
{
    QComboBox *combo = ui->ImportSettingAPPCombox;
    combo->clear();
    combo->addItem(QStringLiteral("Other"));
    for (const QString &path : qAsConst(CGlobalData::g_Applist)) {
        const auto edited = CGlobalData::EditAppMap.constFind(path);
        QString text;
        if (edited != CGlobalData::EditAppMap.constEnd()) {
            text = edited->Name;
            // count() is taken before addItem, so it is the row this entry is about to get: 1 for
            // the first application. A matching edited name overrides the index that the caller
            // passed.
            if (text == name)
                m_iTargetIndex = combo->count();
        } else {
            text = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            const int dot = text.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                text.truncate(dot);
        }
        combo->addItem(text);
    }
    // A row beyond the list is turned into no selection.
    combo->setCurrentIndex(m_iTargetIndex < combo->count() ? m_iTargetIndex : -1);
    m_strTargetName = combo->currentText();
    qCDebug(lcAgent) << "CGlobalData::g_Applist:" << CGlobalData::g_Applist;
    // This has to come after the combo is filled: adding the first row to an empty combo selects
    // it, and the change slot then enables the button. Choosing a row later enables it again.
    if (m_iTargetIndex < 0)
        ui->ImportUseDialogImportBtn->setEnabled(false);
}

void ImportUserSettings::GetImportFileXmlInfo(const QString &path)
{
    FileNotesValues notes;
    // An unreadable file leaves the fields as they were, which for a new dialog is empty; the
    // labels are still filled from them.
    if (!ReadFileNotes(path, notes))
        return;
    // For example, 2024-03-05 is shown as 2024/03/05.
    m_strDate = notes.date.replace(QLatin1Char('-'), QLatin1Char('/'));
    m_strOS = notes.os;
    m_strLanguageSource = notes.language;
    m_strKeyboard = notes.keyboard;
    m_strFileDriverVersion = notes.driverVersion;
    m_strNotes = notes.notes;
    m_strCreatedIn = notes.appTureName;
    ui->ImportCreatedInTitle->setText(QString(), m_strCreatedIn);
}

void ImportUserSettings::SetImportFilePath(QString path, QString)
{
    QString name = QFileInfo(path).fileName();
    // Only the last extension is cut: "my.pen.pcfg" is shown as "my.pen".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString nameTitle = languageText(QStringLiteral("ExportFile.Name"));
    ui->ImportNameTitle->setText(nameTitle.isEmpty() ? QString() : nameTitle + QLatin1Char(':'), name);
    // This fills the members that the labels below show, so it must run before them.
    GetImportFileXmlInfo(path);
    // The language recorded in the file becomes part of a text key, with the recorded word itself
    // passed as the fallback.
    ui->ImportLanguageTitle->setText(languageText(QStringLiteral("ExportFile.Language")),
                                     languageText(QStringLiteral("ExportFile.") + m_strLanguageSource, m_strLanguageSource));
    ui->ImportDateCrTitle->setText(languageText(QStringLiteral("ExportFile.Date")), m_strDate);
    ui->ImportPlatformTitle->setText(languageText(QStringLiteral("ExportFile.OS")), m_strOS);
    ui->ImportDriverVerTitle->setText(languageText(QStringLiteral("ExportFile.Version")), m_strFileDriverVersion);
    backupPage()->SetDriverVersion(m_strDriverVersion);
    backupPage()->SetDriverLanguage(m_strLanguage);
    ui->ImportNotesText->setText(m_strNotes);
    QString tip = languageText(m_bAll ? QStringLiteral("Import.BKImportTipsAll") : QStringLiteral("Import.BKImportTips"));
    // Without a translation the form's own text serves as the template, taken as HTML because it
    // is set back as HTML.
    if (tip.isEmpty())
        tip = ui->ImportTextEdit->toHtml();
    // The target's name may come from anywhere: shown as it is written.
    ui->ImportTextEdit->setHtml(insertName(tip, QStringLiteral("#1"), m_strTargetName));
    // setHtml replaces the document and its paragraph formats, so the alignment is set afterwards.
    ui->ImportTextEdit->setAlignment(Qt::AlignCenter);
    ui->ImportTextEdit_1->setAlignment(Qt::AlignCenter);
}

void ImportUserSettings::SetRemoteRadioEnable(bool, tagRemote_XMLData *remote)
{
    backupPage()->SetRemoteDate(remote);
}

int ImportUserSettings::GetConfigKeyboardSource() const
{
    bool ok = false;
    const int value = m_strKeyboard.toInt(&ok);
    // Missing or non-numeric text counts as keyboard 0.
    return ok ? value : 0;
}

int ImportUserSettings::GetAppComboBoxCurrentIndex() const
{
    // One-based: 0 is no selection, 1 is "Other", and 2 is the first entry of g_Applist.
    return ui->ImportSettingAPPCombox->currentIndex() + 1;
}

void ImportUserSettings::on_ImportSettingAPPCombox_currentIndexChanged(int index)
{
    // Clearing the combo or selecting nothing reports -1; the last target name and the button's
    // state are then kept.
    if (index < 0)
        return;
    m_strTargetName = ui->ImportSettingAPPCombox->currentText();
    ui->ImportCreatedInTitle->setText(languageText(QStringLiteral("ExportFile.Create")), m_strTargetName);
    ui->ImportUseDialogImportBtn->setEnabled(true);
}

void ImportUserSettings::on_ImportUserDiaCancelBtn_clicked()
{
    // Tells the caller to open the file chooser again instead of ending the import.
    m_bBack = true;
    reject();
}

void ImportUserSettings::on_ImportUseDialogImportBtn_clicked()
{
    ShowPage(1);
}

void ImportUserSettings::on_ImportBackupDialogBackBtn_clicked()
{
    ShowPage(0);
}

void ImportUserSettings::on_ImportBackupDialogContinueBtn_clicked()
{
    // The checked box means that no backup is wanted.
    if (ui->ImportBackupCheckBox->isChecked())
        accept();
    else
        onInputBackupUI();
}

void ImportUserSettings::onInputBackupUI()
{
    ShowPage(2);
    // Filled on each visit, since the user can go back to page 0 and pick another target in
    // between.
    if (m_bAll) {
        backupPage()->InitUI(true);
    } else {
        backupPage()->SetCreateInAppName(m_strTargetName + QStringLiteral(".app"));
        backupPage()->SetAppTureName(m_strTargetName);
        backupPage()->InitUI(false);
    }
}

void ImportUserSettings::on_ImportUserBackDialogCancelBtn_clicked()
{
    // Leaving from the backup page ends the import; the chooser does not come back.
    m_bBack = false;
    reject();
}

void ImportUserSettings::on_ImportUseDialogBackupBtn_clicked()
{
    // A backup whose save was cancelled or failed imports nothing: the
    // dialog stays on this page (a failure has shown its box).
    const bool saved = m_bAll ? backupPage()->SaveAllToFile()
                              : backupPage()->SaveRemoteConfig(ui->ImportSettingAPPCombox->currentIndex());
    if (saved)
        accept();
}

} // namespace quill
