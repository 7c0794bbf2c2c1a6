/*
 * Declares a dialog that its owner prepares through the setters before running it; version,
 * language and remote pass straight to the embedded name page, while the combo's row is kept here.
 */
#pragma once
// The export dialog: all settings, or one application's profile of the
// selected remote; then the name page, which writes the file.

#include "agent/widgets/PentabletDialog.h"

#include <QStringList>

namespace Ui {
class ExportUserSettings;
}

namespace quill {

class ExportConfigWidget;
struct tagRemote_XMLData;

class ExportUserSettings : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ExportUserSettings(QWidget *owner);
    ~ExportUserSettings() override;

    void InitLanguageUI();
    void SetDriverVersion(QString version);
    void SetDriverLanguage(QString language);
    void SetRemoteRadioEnable(bool enable, tagRemote_XMLData *remote);
    void ShowSettingAPPCombox();

    Ui::ExportUserSettings *form() const { return ui; }
    ExportConfigWidget *namePage() const;
    const QStringList &fileNameCandidates() const { return m_fileNames; }

public slots:
    // Takes the zero-based combo row; the text is not used.
    void MenuSelectedAction(QString text, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_OkButtonClicked();
    void on_ExportButtonClicked();
    void on_BackButtonClicked();
    void on_stackedWidget_currentChanged(int page);
    void on_ExportRemoteSettingRadio_toggled(bool on);

private:
    Ui::ExportUserSettings *ui;
    // One entry per combo row: "Other", "Foo.app", or "Name(Foo.app)" for an edited application.
    QStringList m_fileNames;
    // The same rows as the user sees them, without the extension.
    QStringList m_displayNames;
    bool m_bHover = false;
};

} // namespace quill
