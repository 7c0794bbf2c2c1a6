/*
 * Declares a dialog that its caller fills through the setters, questions about the file's OS and
 * keyboard before showing it, and asks for the target after it was accepted, or for the back
 * status after it was rejected.
 */
#pragma once
// The look at a settings file before it is imported: what the file records,
// the application a one-application file goes to, and an optional backup of
// what the import replaces. It changes no setting itself.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class ImportUserSettings;
}

namespace quill {

class ExportConfigWidget;
struct tagRemote_XMLData;

class ImportUserSettings : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ImportUserSettings(QWidget *owner);
    ~ImportUserSettings() override;

    void SetImportAllSettings(bool all);
    void SetCurrentDriverVersion(QString version, QString language);
    // Call it before SetImportFilePath, which writes the target's name into its text.
    void SetApplicationSelectIndex(int index, QString name);
    void SetImportFilePath(QString path, QString configPath);
    void SetRemoteRadioEnable(bool enable, tagRemote_XMLData *remote);

    int GetConfigKeyboardSource() const;
    QString GetCurOSPlaf() const { return m_strOS; }
    // The combo's row plus one, so 0 means no row and an application's place in g_Applist is this
    // value less 2.
    int GetAppComboBoxCurrentIndex() const;
    // Meaningful after a rejected exec(): true asks for another file.
    bool GetImportUserBackStatus() const { return m_bBack; }

    Ui::ImportUserSettings *form() const { return ui; }
    ExportConfigWidget *backupPage() const;

private slots:
    void on_ImportSettingAPPCombox_currentIndexChanged(int index);
    void on_ImportUserDiaCancelBtn_clicked();
    void on_ImportUseDialogImportBtn_clicked();
    void on_ImportBackupDialogBackBtn_clicked();
    void on_ImportBackupDialogContinueBtn_clicked();
    void on_ImportUserBackDialogCancelBtn_clicked();
    void on_ImportUseDialogBackupBtn_clicked();
    void onInputBackupUI();

private:
    void InitLoadImportInfo(const QString &name);
    void GetImportFileXmlInfo(const QString &path);
    void ShowPage(int page);

    Ui::ImportUserSettings *ui;
    // Read from the file, while m_strDriverVersion is the caller's version and goes into the
    // backup.
    QString m_strFileDriverVersion;
    QString m_strDriverVersion;
    QString m_strDate;
    QString m_strOS;
    // Read from the file, while m_strLanguage is the caller's and goes into the backup.
    QString m_strLanguageSource;
    QString m_strLanguage;
    QString m_strKeyboard;
    QString m_strNotes;
    QString m_strTargetName;
    QString m_strCreatedIn;
    // A zero-based combo row, or -1 when the user must choose.
    int m_iTargetIndex = 0;
    bool m_bAll = false;
    bool m_bBack = false;
};

} // namespace quill
