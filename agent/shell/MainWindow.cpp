#include "agent/shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/functions/MyLrc.h"
#include "agent/shell/AgentVersion.h"
#include "agent/shell/LanguageSetup.h"
#include "agent/shell/SettingsFolder.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "platform/Displays.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPixmap>
#include <QStandardPaths>
#include <QVariantMap>
#include <QtDebug>

#include <algorithm>

namespace quill {

using devicelink::MacDriverHandleClass;

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Quillmere"));
    setAttribute(Qt::WA_TranslucentBackground);
    {
        MacDriverHandleClass link;
        link.SendPostShowUI();
        link.InitKeyEvent();
    }
    setWindowFlags(Qt::WindowMinMaxButtonsHint);
    qRegisterMetaType<MULTIDRDATA>("MULTIDRDATA");
    InitConfigfiles();
    EnumDisplay(true);
    Init();
    ui->MainWindowTitWidget->hide();
    ui->main_widget->setGeometry(0, -35, 996, 727);
    setGeometry(222, 104, 996, 692);
    CGlobalData::g_key_select = MacDriverHandleClass().GetKeyBoardSelect();
    ui->lab_logo->setPixmap(QPixmap(QStringLiteral(":/image/Res/logi.png")));
    ui->lab_logo->setScaledContents(true);
    installEventFilter(this);
}

MainWindow::~MainWindow()
{
    MacDriverHandleClass().SendPostQuitUI();
    devicelink::setDeviceLinkReceiver(nullptr);
    // The worker reads the window's receivers: it ends before they do.
    if (m_worker.thread)
        devicelink::StopPacketWorker(m_worker);
    delete ui;
}

void MainWindow::InitConfigfiles()
{
    m_strLanguage = ChooseLanguageName(SystemPreferredLanguages());
    SettingsFolderPaths paths;
    paths.contents = ContentsFolderOfProgramDir(QCoreApplication::applicationDirPath());
    paths.home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    m_strAppsPath = paths.userApps();
    m_strConfigVersion = PrepareSettingsFolder(paths);
    if (!CGlobalData::Show_Info)
        CGlobalData::Show_Info = new MyLrc;
    SetupLanguageConfig(paths.resources(), m_strLanguage);
    if (!CGlobalData::g_pxmlHelp)
        CGlobalData::g_pxmlHelp = new XMLHelp(paths.userConfig(), paths.userTemplate(), m_strAppsPath);
    // Captions are asked for from the worker too: they are shown on this thread.
    connect(CGlobalData::Show_Info, &MyLrc::EmitAction, this, &MainWindow::OnShowLabel);
}

bool MainWindow::Init()
{
    devicelink::setDeviceLinkReceiver(this);
    QVariantMap flags;
    platform::readPropertyList(platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/Info.plist")),
                               flags);
    m_bNotCheckUpdate = flags.value(QStringLiteral("notcheckupdate")).toBool();
    m_bNotShowWiredConMessage = flags.value(QStringLiteral("notshowwiredconmessage")).toBool();
    m_strDriverVersion = MacDriverHandleClass().GetDriverCurrentVersion();
    if (m_strDriverVersion.isNull())
        m_strDriverVersion = kAgentShortVersion;
    qDebug() << "driver version" << m_strDriverVersion;
    if (!m_worker.thread)
        m_worker = devicelink::StartPacketWorker(*this);
    return true;
}

namespace {

QString windowPositionsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.Quillmere/dialogpos.ini");
}

} // namespace

void MainWindow::EnumDisplay(bool)
{
    platform::DisplayInfo list[kMaxWindowScreens];
    const int count = std::min(platform::displays().activeDisplays(list, kMaxWindowScreens), kMaxWindowScreens);
    QRect all;
    for (int i = 0; i < count; ++i) {
        const QRect screen(qRound(list[i].x), qRound(list[i].y), qRound(list[i].width), qRound(list[i].height));
        CGlobalData::ScreenArray[i + 1] = screen;
        CGlobalData::LogicScreenArray[i + 1] = screen;
        all |= screen;
    }
    CGlobalData::ScreenArray[0] = all;
    CGlobalData::LogicScreenArray[0] = all;
    CGlobalData::ScreenNum = count;
    ReadWindowPositions(windowPositionsPath(), m_savedPositions, count);
}

void MainWindow::OnShowDriver()
{
    const int screen = ScreenOfPoint(QCursor::pos(), CGlobalData::ScreenArray, CGlobalData::ScreenNum);
    // The saved places are the client area's origin: the client area goes
    // there, so a window shown and dragged again does not creep by its frame.
    if (screen > 0)
        setGeometry(QRect(WindowPlaceOnScreen(CGlobalData::ScreenArray[screen], m_savedPositions[screen], size()),
                          size()));
    MacDriverHandleClass link;
    if (isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive && !isMinimized()) {
        link.onShowForeFontApp(this);
        return;
    }
    link.onShowWindow(this);
}

void MainWindow::ReceviceWindowOpenHandleNoti(bool)
{
    if (isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive && !isMinimized())
        return;
    OnShowDriver();
}

void MainWindow::ReceviceWindowHideHandleNoti(bool)
{
    hide();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    switch (event->type()) {
    case QEvent::NonClientAreaMouseButtonRelease: {
        const QPoint centre = frameGeometry().topLeft() + QPoint(width() / 2, height() / 2);
        const int screen = ScreenOfPoint(centre, CGlobalData::ScreenArray, CGlobalData::ScreenNum);
        if (screen == 0)
            return false;
        m_savedPositions[screen] = mapToGlobal(QPoint(0, 0));
        WriteWindowPositions(windowPositionsPath(), m_savedPositions, CGlobalData::ScreenNum);
        return false;
    }
    case QEvent::WindowActivate:
        if (m_bFirstActivate)
            return false;
        qDebug() << "WindowActivate";
        m_bFirstActivate = true;
        return true;
    case QEvent::WindowDeactivate:
        qDebug() << "WindowDeactivate";
        return false;
    default:
        return false;
    }
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    m_quitChord.press(event->key());
}

void MainWindow::keyReleaseEvent(QKeyEvent *)
{
    if (!m_quitChord.release())
        return;
    qInfo() << "quit chord";
    hide();
    MacDriverHandleClass().SendPostQuitUI();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    hide();
    event->ignore();
}

bool MainWindow::IsDriverUIPath(const QString &bundlePath)
{
    return bundlePath.indexOf(QLatin1String("Quillmere"), 0, Qt::CaseInsensitive) > 0;
}

bool MainWindow::IsCurFocusWinIsDriverUI()
{
    bool unchanged = false;
    return IsDriverUIPath(devicelink::GetForegroundApp(unchanged));
}

void MainWindow::OnShowLabel(QString text)
{
    CGlobalData::Show_Info->ShowInfoText(text, true);
}

void MainWindow::on_MinipushButton_clicked()
{
    showMinimized();
}

} // namespace quill
