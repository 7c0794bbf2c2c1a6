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
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QPixmap>
#include <QStandardPaths>
#include <QVariantMap>
#include <QtDebug>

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
    Init();
    ui->MainWindowTitWidget->hide();
    ui->main_widget->setGeometry(0, -35, 996, 727);
    setGeometry(222, 104, 996, 692);
    CGlobalData::g_key_select = MacDriverHandleClass().GetKeyBoardSelect();
    ui->lab_logo->setPixmap(QPixmap(QStringLiteral(":/image/Res/logi.png")));
    ui->lab_logo->setScaledContents(true);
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

void MainWindow::OnShowDriver()
{
    MacDriverHandleClass().onShowWindow(this);
}

void MainWindow::ReceviceWindowOpenHandleNoti(bool)
{
    OnShowDriver();
}

void MainWindow::ReceviceWindowHideHandleNoti(bool)
{
    hide();
}

} // namespace quill
