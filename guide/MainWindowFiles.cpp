// The wizard's settings files and display list: the language file, the
// applications that get default profiles, the replacement of config.xml,
// Template.xml and apps for the chosen keyboard layout, and the displays
// with their buttons.

#include "guide/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "guide/MacDriverHandleClass.h"
#include "platform/Displays.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRadioButton>
#include <QSettings>

#include <cstdio>

namespace quill::guide {

namespace {

QString agentResources()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources"));
}

QString userFolder()
{
    return platform::settingsFolder();
}

// Puts `from` in place of `to` in one step; false (logged) when it fails.
bool replaceFile(const QString &from, const QString &to)
{
    // A rename swaps the name in one step only within a single file system, which is why staged
    // copies and moved-aside folders lie beside their targets. GetKeyBoardInputTemplate also uses
    // this for folders, where the rename fails if the target is a folder that still has files in
    // it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    qWarning() << "cannot put" << from << "in place of" << to;
    return false;
}

// A complete copy of `source` beside `target`, named `target` + ".new",
// on the disk before it is used; false (one log line, nothing left behind)
// when it fails.
bool stageCopy(const QString &source, const QString &target)
{
    const QString staged = target + QStringLiteral(".new");
    // A leftover from an interrupted run goes first, so the copy starts with the name free.
    QFile::remove(staged);
    if (!platform::copySmallFile(source, staged))
        return false;
    qCDebug(lcGuide) << "拷贝成功";
    return true;
}

} // namespace

QString LayoutLanguage(int keyboardIndex)
{
    switch (keyboardIndex) {
    case 3:
        return QStringLiteral("French");
    case 4:
        return QStringLiteral("German");
    case 5:
        return QStringLiteral("Italian");
    case 8:
        return QStringLiteral("Polish");
    case 9:
        return QStringLiteral("Russian");
    case 10:
        return QStringLiteral("Spanish");
    default:
        return QStringLiteral("English");
    }
}

// Opens the ini file named after the system language, or English.ini when there is none, behind
// the shared Language_Config pointer. The previous object is deleted, so a pointer to it must not
// be kept across a second call.
void MainWindow::InitConfigfiles()
{
    const QString language = QString::fromUtf8(MacDriverHandleClass().GetSystemLanguage());
    qCDebug(lcGuide) << "language:" << language;
    QString file = agentResources() + QStringLiteral("/language/") + language + QStringLiteral(".ini");
    if (!QFile::exists(file))
        file = agentResources() + QStringLiteral("/language/English.ini");
    delete CGlobalData::Language_Config;
    CGlobalData::Language_Config = new QSettings(file, QSettings::IniFormat);
    // The codec has to be set before the first value is read, or non-ASCII texts would not be
    // decoded as UTF-8.
    CGlobalData::Language_Config->setIniCodec("UTF-8");
    // The group stays open on purpose of later lookups: keys read through this object are relative
    // to [language].
    CGlobalData::Language_Config->beginGroup(QStringLiteral("language"));
    ShowDetectionPicture(0);
}

void MainWindow::EnumApplication()
{
    MacDriverHandleClass handle;
    handle.GetDefaultAllAppPaths();
}

// Works in three steps: stage both copies, rename both into place, then let the tablets read the
// new files. For index 3 the sources are the factory config.xml and Templates/French.xml. With an
// English layout the user's files are not touched.
void MainWindow::ReLoadConfig()
{
    const QString language = LayoutLanguage(m_iKeyBoardIndex);
    if (language == QLatin1String("English"))
        return;
    // A settings file the user keeps elsewhere behind a link is replaced
    // where the link leads, and the link stays.
    const QString config = platform::followOwnLink(userFolder() + QStringLiteral("/config.xml"));
    const QString templ = platform::followOwnLink(userFolder() + QStringLiteral("/Template.xml"));
    const QString factory = agentResources() + QStringLiteral("/config.xml");
    const QString layout = agentResources() + QStringLiteral("/Templates/") + language + QStringLiteral(".xml");

    // Held from the first copy to the last LoadXML, so code that takes the same mutex sees neither
    // a half-replaced pair of files nor half-loaded records.
    QMutexLocker locker(&CGlobalData::XMLMutex);
    // Both files are replaced only once both complete copies exist.
    if (!stageCopy(factory, config)) {
        qWarning() << "the settings files stay as they were";
        return;
    }
    if (!stageCopy(layout, templ)) {
        QFile::remove(config + QStringLiteral(".new"));
        qWarning() << "the settings files stay as they were";
        return;
    }
    // config.xml goes first; if its rename fails, the || leaves Template.xml alone. After either
    // failure the records in memory are not reloaded.
    if (!replaceFile(config + QStringLiteral(".new"), config) || !replaceFile(templ + QStringLiteral(".new"), templ))
        return;
    for (CTablet *tablet : CGlobalData::TabletArray) {
        if (!tablet)
            continue;
        // The loop walks its own copy of the list, so a change LoadXML makes to m_DeviceList
        // cannot disturb the iteration.
        const QList<tagDeviceInfo *> devices = tablet->m_DeviceList;
        for (const tagDeviceInfo *device : devices)
            tablet->LoadXML(*device);
    }
}

void MainWindow::GetKeyBoardInputTemplate()
{
    const QString language = LayoutLanguage(m_iKeyBoardIndex);
    if (language == QLatin1String("English"))
        return;
    const QString source = agentResources() + QStringLiteral("/DefaultApps/") + language;
    const QString apps = userFolder() + QStringLiteral("/apps");
    if (!QFileInfo(source).isDir()) {
        qWarning() << "no per-application defaults for" << language << "; apps stays as it was";
        return;
    }
    const QString staged = apps + QStringLiteral(".new");
    const QString old = apps + QStringLiteral(".old");
    // Remains of an earlier run would otherwise be mixed into the new defaults.
    QDir(staged).removeRecursively();
    if (!copyDirectoryFiles(source, staged, false)) {
        qWarning() << "the defaults of" << language << "could not be copied; apps stays as it was";
        QDir(staged).removeRecursively();
        return;
    }
    // The old name must be free, because a folder cannot be renamed onto one that has files in it.
    QDir(old).removeRecursively();
    if (QFileInfo::exists(apps) && !replaceFile(apps, old)) {
        QDir(staged).removeRecursively();
        return;
    }
    // When the new folder cannot take its place, the user's folder is moved back from apps.old.
    if (!replaceFile(staged, apps)) {
        replaceFile(old, apps);
        return;
    }
    QDir(old).removeRecursively();
}

// Fills the shared display list and builds the buttons once; later calls return at the flag, so
// displays attached afterwards are not picked up here.
void MainWindow::EnumDisplay()
{
    if (m_bDisplaysBuilt)
        return;
    m_bDisplaysBuilt = true;
    platform::DisplayInfo list[10];
    const int online = platform::displays().onlineDisplays(list, 10);
    // Entry 0 of ScreenArray is the whole desktop, which leaves nine of the ten entries for single
    // displays. With two displays, entries 1 and 2 are filled and the rest stay null.
    const int n = std::min(online, 9);
    CGlobalData::ScreenNum = n;
    for (QRect &r : CGlobalData::ScreenArray)
        r = QRect();
    CGlobalData::ScreenArray[0] = MacDriverHandleClass().getAllScreenFrame();
    for (int i = 0; i < n; ++i)
        CGlobalData::ScreenArray[i + 1] = QRect(int(list[i].x), int(list[i].y), int(list[i].width), int(list[i].height));

    m_pScreenGroup = new QButtonGroup(this);
    if (n >= 1) {
        const QString style = QStringLiteral(
            "QRadioButton{background-color:transparent;margin-left:0;font-size:14px;font-weight:400;text-align:left;"
            "color:#f8f9f9;}QRadioButton::indicator:checked{width:18px;height:18px;background:#fbcb05;border: 2px "
            "solid #fbcb05;border-radius:11px;}QRadioButton::indicator{width: 18px;height:18px;background: "
            "transparent;border: 2px solid #fbcb05;border-radius:11px;}");
        // The button id equals the ScreenArray index: 0 stands for all displays and i for display
        // i. PreferencesMapping::SelectScreen numbers its screens the same way.
        for (int i = 0; i <= n; ++i) {
            const QString label = i == 0 ? CGlobalData::Text(QStringLiteral("Guide.AllDisplay"), QStringLiteral("All Displays"))
                                         : CGlobalData::Text(QStringLiteral("Guide.Display"), QStringLiteral("Display"))
                                               + QStringLiteral(" %1").arg(i);
            auto *button = new QRadioButton(label, ui->widget_screens);
            button->setStyleSheet(style);
            m_pScreenGroup->addButton(button, i);
            m_pScreenButton[i] = button;
            ui->ScreenRadioLayOut->addWidget(button);
        }
        // Checked before the signal is connected, so building the page does not run
        // on_ScreenRadioBtnToggled and change a mapping.
        m_pScreenButton[0]->setChecked(true);
    }
    connect(m_pScreenGroup, &QButtonGroup::idToggled, this,
            &MainWindow::on_ScreenRadioBtnToggled);
}

} // namespace quill::guide
