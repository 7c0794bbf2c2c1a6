#pragma once
// The name page of an export: what the file will record, its name and notes;
// it asks for the target and writes the file. The import dialog embeds one as
// its backup page.

#include "agent/store/SettingsTransferFile.h"

#include <QWidget>

namespace Ui {
class ExportConfigWidget;
}

namespace quill {

struct tagRemote_XMLData;
struct tagRemoteAppConfigNode;

class ExportConfigWidget : public QWidget
{
public:
    explicit ExportConfigWidget(QWidget *parent = nullptr);
    ~ExportConfigWidget() override;

    void SetDriverLanguage(QString language);
    void SetDriverVersion(QString version);
    void SetRemoteDate(tagRemote_XMLData *remote) { m_pRemote = remote; }
    void SetCreateInAppName(QString name) { m_strCreateInApp = name; }
    void SetAppTureName(QString name) { m_strAppName = name; }
    void SetBackupConfigValue(bool backup) { m_bBackup = backup; }
    void InitUI(bool allSettings);

    // Ask for a path and write; true only when a file was written.
    bool SaveAllToFile();
    bool SaveRemoteConfig(int row);

    // The writers behind them.
    bool SaveRemoteAPPConfigFile(tagRemoteAppConfigNode *profile, const QString &path);
    FileNotesValues NotesValues(bool allSettings) const;

    Ui::ExportConfigWidget *form() const { return ui; }

private:
    QString AskForTarget(const QString &extension);
    void ShowError(const char *key, const char *english);

    Ui::ExportConfigWidget *ui;
    tagRemote_XMLData *m_pRemote = nullptr;
    QString m_strDate;
    QString m_strCreateInApp;
    QString m_strAppName;
    QString m_strOS;
    QString m_strLanguage;
    QString m_strKeyboard;
    QString m_strDriverVersion;
    bool m_bBackup = false;
};

} // namespace quill
