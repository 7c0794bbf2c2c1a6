#pragma once
// The agent's one settings window. It receives what the device link hands
// the window (device arrival, reports, show and hide requests) and owns the
// packet worker's thread.

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/shell/WindowFrame.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

namespace Ui {
class MainWindow;
}

namespace quill {

class MainWindow : public QMainWindow, public devicelink::DeviceLinkReceiver
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool Init();
    void InitConfigfiles();
    void InitSystemTray() {}
    // Places the window on the screen under the pointer (at its last place
    // there) and brings it to the front.
    void OnShowDriver();
    // The screens and the window's saved place on each.
    void EnumDisplay(bool reportChange) override;
    // The front application is one of this installation's programs.
    static bool IsCurFocusWinIsDriverUI();
    static bool IsDriverUIPath(const QString &bundlePath);
    QPoint savedPosition(int screen) const { return m_savedPositions[screen]; }

    void ReceviceWindowOpenHandleNoti(bool) override;
    void ReceviceWindowHideHandleNoti(bool) override;

public slots:
    void OnShowLabel(QString text);
    void on_MinipushButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

    const QString &language() const { return m_strLanguage; }
    const QString &configVersion() const { return m_strConfigVersion; }
    const QString &appsPath() const { return m_strAppsPath; }
    bool notCheckUpdate() const { return m_bNotCheckUpdate; }
    bool notShowWiredConMessage() const { return m_bNotShowWiredConMessage; }
    const QString &driverVersion() const { return m_strDriverVersion; }

    Ui::MainWindow *ui;

private:
    devicelink::PacketWorker m_worker;
    QString m_strLanguage;
    QString m_strAppsPath;
    QString m_strConfigVersion;
    QString m_strDriverVersion;
    bool m_bNotCheckUpdate = false;
    bool m_bNotShowWiredConMessage = false;
    int m_nSelectedApp = 1;
    QPoint m_savedPositions[kMaxWindowScreens + 1];
    bool m_bFirstActivate = false;
    QuitChord m_quitChord;
};

} // namespace quill
