// The window's form as built: names (misspellings kept), classes, parents,
// geometry and page orders; the constructor's placing and the guide's flags.

#include "agent/shell/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/TestDisplays.h"
#include "support/TempEnvironment.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

class MainWindowForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
    }
    void TearDown() override
    {
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
    }
    // The agent has one window: the one before goes first.
    MainWindow &open()
    {
        window.reset();
        window = std::make_unique<MainWindow>();
        return *window;
    }

    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowForm, NamesClassesParentsAndGeometry)
{
    MainWindow &w = open();
    const struct
    {
        const char *name, *className, *parent;
        QRect geometry;
    } widgets[] = {
        {"main_widget", "QWidget", "centralwidget", QRect(0, -35, 996, 727)},
        {"MainWindowTitWidget", "QWidget", "main_widget", QRect(0, 0, 996, 35)},
        {"MinipushButton", "QPushButton", "MainWindowTitWidget", QRect(862, 0, 43, 35)},
        {"ClosedpushButton", "QPushButton", "MainWindowTitWidget", QRect(922, 0, 43, 35)},
        {"group_left", "QWidget", "main_widget", QRect(0, 35, 182, 692)},
        {"group_top", "QGroupBox", "main_widget", QRect(182, 35, 814, 78)},
        {"group_middle", "QGroupBox", "main_widget", QRect(182, 113, 814, 614)},
        {"lab_logo", "QLabel", "group_left", QRect(25, 21, 128, 35)},
        {"lab_version", "QLabel", "group_left", QRect(1, 656, 171, 20)},
        {"btn_update", "QPushButton", "group_left", QRect(25, 609, 134, 36)},
        {"btn_firmwareupdate", "QPushButton", "group_left", QRect(25, 566, 134, 36)},
        {"listWidget_left", "QListWidget", "group_left", QRect(0, 79, 182, 481)},
        {"btn_setting", "QPushButton", "group_top", QRect(740, 15, 43, 43)},
        {"stacked_top", "QStackedWidget", "group_top", QRect(0, 0, 735, 78)},
        {"Preferencesabel2", "QLabel", "page_home", QRect(32, 23, 561, 41)},
        {"btn_addapp", "QPushButton", "page_other", QRect(680, 15, 43, 43)},
    };
    for (const auto &c : widgets) {
        auto *widget = w.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_STREQ(widget->metaObject()->className(), c.className) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(c.parent)) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    EXPECT_TRUE(w.ui->MainWindowTitWidget->isHidden());
    EXPECT_FALSE(w.ui->listWidget_left->isEnabled());
    EXPECT_EQ(w.ui->listWidget_left->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.ui->btn_setting->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.geometry(), QRect(222, 104, 996, 692));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillmere"));

    const char *tabs[] = {"tab_home", "tab_largepen", "tab_thinpen", "tab_RadialMenu",
                          "tab", "tab_preferences", "tab_devicesetting"};
    ASSERT_EQ(w.ui->tabWidget->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.ui->tabWidget->widget(i)->objectName(), QLatin1String(tabs[i])) << i;
    EXPECT_EQ(w.ui->tabWidget->tabText(5), QStringLiteral("Preferences"));
    const char *tops[] = {"page_home", "page_other", "page_preferences"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.ui->stacked_top->widget(i)->objectName(), QLatin1String(tops[i])) << i;
}

TEST_F(MainWindowForm, TheGuidesFlagsAreReadKeyByKeyAndMissingReadsFalse)
{
    EXPECT_FALSE(open().notCheckUpdate());
    EXPECT_FALSE(window->notShowWiredConMessage());

    const QString flags = env.root() + QStringLiteral("/Applications/Quillmere/.guide/Info.plist");
    QDir().mkpath(QFileInfo(flags).absolutePath());
    ASSERT_TRUE(platform::writePropertyList(flags, {{QStringLiteral("notcheckupdate"), true}}));
    EXPECT_TRUE(open().notCheckUpdate());
    EXPECT_FALSE(window->notShowWiredConMessage());
}

TEST_F(MainWindowForm, ClicksReachTheSlotsByName)
{
    MainWindow &w = open();
    w.show();
    w.ui->MinipushButton->click();
    EXPECT_TRUE(w.isMinimized());
    w.OnShowDriver();
    w.ui->ClosedpushButton->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowForm, TheSettingsVersionComparedWithAnotherFile)
{
    MainWindow &w = open();
    const QString other = env.path() + QStringLiteral("/other.xml");
    const auto write = [](const QString &path, const char *version) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<?xml version=\"1.0\"?><QuillmereConfig><Devices version=\"") + version
                + "\"/></QuillmereConfig>");
    };
    QString reason = QStringLiteral("kept");
    write(other, "1.0");
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason)); // no settings of the user
    EXPECT_TRUE(reason.isEmpty());
    reason = QStringLiteral("kept");
    QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
    write(env.home() + QStringLiteral("/.Quillmere/config.xml"), "1.3");
    EXPECT_TRUE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_EQ(w.configVersion(), QStringLiteral("1"));
    write(other, "2.0");
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_EQ(reason, QStringLiteral("kept"));
    write(other, "");
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_TRUE(reason.isEmpty());
}
