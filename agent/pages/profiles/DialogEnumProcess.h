#pragma once
// The two steps of adding an application profile: which application (a
// running one, or one browsed for), then how its profile starts (the
// application's own defaults, the profile for all other software, or a copy
// of another application's). The dialog only collects the choice; the main
// window adds the entry and builds the profiles.

#include "agent/widgets/PentabletDialog.h"

#include <QList>
#include <QStringList>
#include <QToolButton>

namespace Ui {
class DialogEnumProcess;
}

namespace quill {

// One running application's tile.
class APPToolButton : public QToolButton
{
public:
    explicit APPToolButton(QWidget *parent = nullptr);
    ~APPToolButton() override;

    QString m_strAppPath;
};

class DialogEnumProcess : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DialogEnumProcess(QWidget *owner);
    ~DialogEnumProcess() override;

    // The strip's entries, the global entry first; before exec.
    void setAppList(const QStringList &list);
    QString GetProcessPath() const;
    // 1 the application's defaults, 2 all other software, 3 a copy of the
    // application whose path is put into `from`.
    int GetAppCopyOption(QString &from) const;
    static QString ConvertApplicationNameToConfigName(const QString &name);

    Ui::DialogEnumProcess *form() const { return ui; }
    const QList<APPToolButton *> &tiles() const { return m_tileList; }

private:
    // Connected by hand to Browse and to each tile: the form has no
    // "pushButton" or "toolButton" for the slot binding to find.
    void on_pushButton_clicked();
    void on_toolButton_clicked(bool);
private slots:
    void on_app_pushButton_ok_clicked();
    void on_app_pushButton_cancel_2_clicked();
    void on_app_label_path_textChanged();
    void on_AppcomboBox_activated(int index);

private:
    void fillTiles();

    Ui::DialogEnumProcess *ui;
    QStringList m_runningList;
    QList<APPToolButton *> m_tileList;
    QStringList m_appList;
    QString m_strCopyFromApp;
    QString m_strDefaultText;
    QString m_strNormalStyle;
    QString m_strSelectStyle;
};

} // namespace quill
