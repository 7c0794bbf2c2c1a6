#pragma once
// The launcher's window: never shown; it holds the tray icon, and its
// construction starts, restarts or shows the agent.

#include <QMainWindow>
#include <QSystemTrayIcon>

namespace Ui {
class LauncherWindow;
}

namespace quill::launcher {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void InitSystemTray();
    QSystemTrayIcon *trayIcon() const { return m_tray; }

public slots:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::LauncherWindow *ui;
    QSystemTrayIcon *m_tray = nullptr;
};

} // namespace quill::launcher
