/*
 * Construction does the launcher's start work: it sets up the tray icon, then turns the process
 * count code from isRunQuillmere into one action on the agent. Tray clicks later go through the
 * same helper class, and destruction posts the hide request. The window stores nothing about the
 * agent, so each decision rests on a fresh look at the process list.
 */
#include "launcher/MainWindow.h"

#include "launcher/ProcessNotifaction.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>

namespace quill::launcher {

namespace {

// The agent's own hidden start ("/mini"): it runs, with the driver it
// starts, and keeps its window closed until a show request comes.
void startAgentHidden()
{
    const QString program = platform::bundleExecutable(AgentBundle());
    if (!QFileInfo(program).isExecutable()) {
        qWarning("Open: %s has no program", qUtf8Printable(AgentBundle()));
        return;
    }
    platform::processes().startDetached(program, {QStringLiteral("/mini")});
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : MainWindow(Start::Opened, parent) {}

MainWindow::MainWindow(Start start, QWidget *parent) : QMainWindow(parent), ui(new Ui::LauncherWindow)
{
    ui->setupUi(this);
    InitSystemTray();
    ProcessNotifaction notifaction;
    if (start == Start::AtLogin) {
        switch (notifaction.isRunQuillmere()) {
        case 2:
            break;
        case 1:
            notifaction.KillQuillmereAgent();
            startAgentHidden();
            break;
        // Takes 0 (neither runs) and 3 (a driver without its agent) alike.
        default:
            startAgentHidden();
            break;
        }
        // Going on to the second switch would post a show request and open the window at login.
        return;
    }
    switch (notifaction.isRunQuillmere()) {
    case 2:
        notifaction.onShowQuillmereUI();
        break;
    case 1:
        // An agent without its driver is started again; its start brings the driver.
        notifaction.KillQuillmereAgent();
        // Blocks for about 200 ms at most while agent and driver come up, then passes on the show
        // request either way.
        notifaction.StartAgentShown();
        break;
    default:
        notifaction.StartAgentShown();
        break;
    }
}

MainWindow::~MainWindow()
{
    ProcessNotifaction().onHideQuillmereUI();
    delete ui;
}

void MainWindow::InitSystemTray()
{
    // m_tray stays null on this path, so users of trayIcon() must check it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCDebug(lcLauncher) << "No system tray: the launcher runs without its icon";
        return;
    }
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(QStringLiteral("Quillmere"));
    m_tray->setIcon(QIcon(QStringLiteral(":/image/Res/tray.png")));
    connect(m_tray, &QSystemTrayIcon::activated, this, &MainWindow::onActivated);
    m_tray->setVisible(true);
}

void MainWindow::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    ProcessNotifaction notifaction;
    // A true result means the agent was just started and its show request already arranged. An
    // agent without its driver (1) is only shown here, not restarted.
    if (!notifaction.StartAgentWhereNone())
        notifaction.onShowQuillmereUI();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    qCDebug(lcLauncher) << "closeEvent";
    QMainWindow::closeEvent(event);
}

} // namespace quill::launcher
