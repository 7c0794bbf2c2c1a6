#pragma once
// The agent's one settings window. It receives what the device link hands
// the window (device arrival, reports, show and hide requests) and owns the
// packet worker's thread.

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceLinkReceiver.h"

#include <QMainWindow>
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
    // Places, shows and raises the window.
    void OnShowDriver();

    void ReceviceWindowOpenHandleNoti(bool) override;
    void ReceviceWindowHideHandleNoti(bool) override;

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
};

} // namespace quill
