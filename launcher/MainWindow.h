#pragma once
// The launcher's window: never shown; it holds the tray icon, and its
// construction starts, restarts or shows the agent. At login it starts the
// agent hidden and shows nothing.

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
    enum class Start {
        Opened,  // the user opened Quillmere: the agent's window is shown
        AtLogin, // the session started it: the agent runs hidden, no window
    };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(Start start, QWidget *parent = nullptr);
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
