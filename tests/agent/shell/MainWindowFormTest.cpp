// The window's form as built: names (misspellings kept), classes, parents,
// geometry and page orders; the constructor's placing and the guide's flags.

#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/TestDisplays.h"
#include "support/TempEnvironment.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

using namespace quill;
using namespace quill::test;

namespace {

// Every test here builds the real window through open() and reads its form directly, so the values
// checked are those left after the constructor has run over what setupUi made. The exception is
// ANamedWindowKeepsItsName, which applies the form to a plain host.
class MainWindowForm : public ::testing::Test
{
protected:
    // Both globals are installed before any window exists, because each test constructs its window
    // in the test body. They hold addresses of this fixture's own members, so they must not stay
    // set beyond its life.
    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
    }
    void TearDown() override
    {
        // The window goes while the displays and the centre are still installed, so its destructor
        // can still reach them. Only then are the globals cleared, before the members they point
        // to die.
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
    }
    // The agent has one window: the one before goes first.
    MainWindow &open()
    {
        // make_unique runs before the assignment frees the old object, so without this reset two
        // windows would be alive for a moment. A reference returned by an earlier open() dangles
        // from here on.
        window.reset();
        window = std::make_unique<MainWindow>();
        return *window;
    }

    // Members are destroyed in reverse order, so the temporary environment, declared first,
    // outlasts everything that may still use its folders.
    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowForm, NamesClassesParentsAndGeometry)
{
    MainWindow &w = open();
    // Each row names a widget, its class, the object name of its direct parent and its rectangle
    // in that parent's coordinates. A nested widget therefore keeps its row when only its ancestor
    // moves.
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
        {"widget_apps", "QAppItemWidget", "page_other", QRect(14, 0, 650, 78)},
        {"preference_items", "QPrefenceItemWidget", "page_preferences", QRect(24, 0, 650, 78)},
        {"tabWidget", "NoKeyFunTabWidget", "group_middle", QRect(0, 0, 814, 614)},
        {"PictureWidget", "ImagePlay", "tab_home", QRect(0, 0, 814, 201)},
        // The tiles are taller than the form's, for a whole line of the title.
        {"widget_home_3", "HomePenInfoWidget", "tab_home", QRect(430, 220, 154, 182)},
        {"widget_home_8", "HomePenInfoWidget", "tab_home", QRect(620, 410, 154, 182)},
        // The pen pages: the thin pen's top button sits in the large pen's
        // middle row, and save and clear have no height.
        {"LargePenBottomCMB_top", "KeyCombox", "tab_largepen", QRect(556, 244, 181, 53)},
        {"LargePenBottomCMB_middle", "KeyCombox", "tab_largepen", QRect(556, 337, 181, 53)},
        {"ThinPenTopCMB", "KeyCombox", "tab_thinpen", QRect(556, 337, 181, 53)},
        {"ThinPenEraserCMB", "KeyCombox", "tab_thinpen", QRect(556, 149, 181, 53)},
        {"label_top_2", "QLabel", "tab_thinpen", QRect(559, 314, 181, 20)},
        {"LPENSaveBtn", "QPushButton", "tab_largepen", QRect(646, 551, 138, 0)},
        {"LPENClearBtn", "QPushButton", "tab_largepen", QRect(485, 551, 152, 0)},
        {"TPENSaveBtn", "QPushButton", "tab_thinpen", QRect(646, 551, 138, 0)},
        {"TPENClearBtn", "QPushButton", "tab_thinpen", QRect(485, 551, 152, 0)},
        {"RadialPicSaveBtn", "QPushButton", "tab_RadialMenu", QRect(646, 551, 138, 0)},
        {"PreferencesClearBtn", "QPushButton", "PreferencesTabletWidget", QRect(485, 551, 152, 0)},
        {"LPENRestoreBtn", "AutoResizeButton", "tab_largepen", QRect(32, 560, 180, 23)},
        {"horizontalSlider_thin", "QSlider", "widget_thin_pen", QRect(30, 55, 230, 32)},
        {"label_brushLargePen", "QLabel", "widget_large_pen", QRect(50, 96, 175, 175)},
        {"horizontalLayoutWidget_2", "QWidget", "ThinPenTabwidget", QRect(0, 0, 751, 31)},
        {"RadialCMB1", "NumberCombox", "tab_RadialMenu", QRect(33, 81, 181, 53)},
        {"RadialCMB8", "NumberCombox", "tab_RadialMenu", QRect(33, 501, 181, 53)},
        {"CustomTabButtonOption", "QPushButton", "CustomTabButtonWidget", QRect(370, 0, 91, 50)},
        {"widget_mapping", "PreferencesMapping", "PreferencesTabletWidget", QRect(0, 30, 810, 370)},
        {"PreferDispRgbTips9", "TipsToolButton", "PreferDisColRGBWidget9", QRect(100, 5, 24, 24)},
        {"label_Never", "QLabel", "sleeptimeWidget", QRect(78, 45, 74, 16)},
        // The pen-display page, misspellings kept.
        {"TeskDeviceSettingPicture", "QWidget", "DisplayPage", QRect(0, 0, 814, 100)},
        {"PreferDisplayTabWidget", "QTabWidget", "DeviceSettingContextWidget", QRect(32, 3, 760, 487)},
        {"ResetDisplay", "AutoResizeButton", "DeviceSettingContextWidget", QRect(32, 460, 180, 23)},
        {"TeskBrightSlider", "TeskSettingQSlider", "tab1", QRect(82, 40, 215, 75)},
        {"PrereferDisplayDisableBtnWidget", "QWidget", "tab1", QRect(82, 136, 361, 55)},
        {"PreferTipsButton4", "TipsToolButton", "tab1", QRect(220, 40, 24, 24)},
        {"PreferDisplayTabWidget2", "QTabWidget", "Tab2MainWidget", QRect(259, 40, 490, 360)},
        {"PreferColorListView", "QListWidget", "Tab2MainWidget", QRect(0, 40, 259, 361)},
        {"PreferDisColRGBWidget12", "QWidget", "RGBtab12", QRect(66, 0, 392, 143)},
        {"RgbLabelContext12", "QTextEdit", "PreferDisColRGBWidget12", QRect(10, 31, 372, 80)},
        {"RgbLabelContext1", "QTextEdit", "PreferDisColRGBWidget1", QRect(10, 31, 372, 102)},
        {"RgbAppliedBtnDis9", "QPushButton", "RGBtab9", QRect(66, 267, 152, 40)},
        {"RgbAppliedBtn11", "QPushButton", "RGBtab11", QRect(66, 306, 152, 40)},
        {"RgbLabelCustomtextEdit11", "QTextEdit", "RGBtab11", QRect(66, 216, 392, 78)},
        {"PantoneLogo", "QLabel", "RGBtab7", QRect(400, 155, 57, 72)},
        {"calmanlabel", "QLabel", "PreferDisColRGBWidget12", QRect(280, 110, 90, 21)},
        {"PreferDisBtnCuriffset", "QCheckBox", "tab3", QRect(560, 53, 40, 18)},
        {"PreferDisBtnVirtualControl", "QCheckBox", "PreferDisBtnVirtualControlgroupBox", QRect(0, 0, 40, 18)},
        {"DisplayCtrolsWidget", "QWidget", "tab3", QRect(0, 20, 544, 359)},
        {"DisplayUIWidget", "TeskUISelectAreaWidget", "DisplayCtrolsWidget", QRect(31, 75, 246, 155)},
        {"DisplaySwitchlineEdit", "CustomKeySequenceEdit", "DisplaySwitchWidget2", QRect(0, 62, 133, 30)},
        {"comboBox_DisplaySwitch", "MenuCombox", "tab3", QRect(560, 276, 188, 27)},
        {"comboBox_mapping_display", "MenuCombox", "DisplaySwitchLabelwidget", QRect(1, 35, 220, 27)},
        {"scrollAreaWidgetContents", "QWidget", "qt_scrollarea_viewport", QRect(0, 0, 209, 219)},
    };
    for (const auto &c : widgets) {
        // Widgets inside the program's own classes may repeat a form name.
        QWidget *widget = nullptr;
        // findChildren searches the whole tree and can return several widgets with one name, so
        // the parent's name decides between them. If two matched on both names, the later one
        // would be taken.
        for (QWidget *candidate : w.findChildren<QWidget *>(QLatin1String(c.name)))
            if (candidate->parentWidget()->objectName() == QLatin1String(c.parent))
                widget = candidate;
        // A missing widget ends the test here, since the lines below dereference the pointer. The
        // message gives the name and the parent, because either one can be the reason for no
        // match.
        ASSERT_NE(widget, nullptr) << c.name << " in " << c.parent;
        // The meta object reports the class with its namespace, such as quill::ImagePlay, while
        // the table holds the bare name. Stripping the prefix leaves Qt's own classes as they are.
        // A class without its own Q_OBJECT would report its base here and fail the row.
        const QString className = QString::fromLatin1(widget->metaObject()->className());
        EXPECT_EQ(QString(className).remove(QStringLiteral("quill::")), QLatin1String(c.className)) << c.name;
        // A reset button widens to its text.
        if (className.endsWith(QLatin1String("AutoResizeButton")))
            EXPECT_EQ(widget->pos(), c.geometry.topLeft()) << c.name;
        else
            EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    // The hidden title strip explains the table's negative offset: main_widget starts at -35 and
    // is 727 high, which leaves 692 in view, the window's height. The groups at y 35 thus begin at
    // the visible top edge, and 182 + 814 fills the width of 996.
    EXPECT_TRUE(w.form()->MainWindowTitWidget->isHidden());
    EXPECT_FALSE(w.form()->listWidget_left->isEnabled());
    EXPECT_EQ(w.form()->listWidget_left->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.form()->btn_setting->focusPolicy(), Qt::NoFocus);
    // This size is not the form's own: setupUi gives a plain host 1016 by 755, as
    // ANamedWindowKeepsItsName checks. The finished window has to come out at 996 by 692 to match
    // the groups inside it.
    EXPECT_EQ(w.geometry(), QRect(222, 104, 996, 692));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillmere"));

    // The array index is the page index, so moving an entry means that every piece of code
    // switching to a page by number has to move with it.
    const char *tabs[] = {"tab_home", "tab_largepen", "tab_thinpen", "tab_RadialMenu",
                          "tab", "tab_preferences", "tab_devicesetting"};
    // The count is asserted first because widget(i) returns null past the end, and the loop would
    // then dereference it.
    ASSERT_EQ(w.form()->tabWidget->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.form()->tabWidget->widget(i)->objectName(), QLatin1String(tabs[i])) << i;
    // Index 5 is tab_preferences in the array above, so this ties the visible title to the same
    // page.
    EXPECT_EQ(w.form()->tabWidget->tabText(5), QStringLiteral("Preferences"));
    const char *tops[] = {"page_home", "page_other", "page_preferences"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.form()->stacked_top->widget(i)->objectName(), QLatin1String(tops[i])) << i;
}

// Pages are switched by index: each container holds its pages in its order,
// the colour pages skipping 8, so the first saved calibration is index 7.
TEST_F(MainWindowForm, PageOrdersAndStacking)
{
    MainWindow &w = open();
    // Joins the page names of either kind of container into one string, so a single comparison
    // checks order, count and spelling together. A widget that is neither a tab widget nor a
    // stacked widget yields an empty string and fails.
    const auto names = [](QWidget *container) {
        QStringList list;
        if (auto *tabs = qobject_cast<QTabWidget *>(container))
            for (int i = 0; i < tabs->count(); ++i)
                list << tabs->widget(i)->objectName();
        if (auto *stack = qobject_cast<QStackedWidget *>(container))
            for (int i = 0; i < stack->count(); ++i)
                list << stack->widget(i)->objectName();
        return list.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names(w.form()->stackedWidget), QStringLiteral("TabletPage DisplayPage"));
    EXPECT_EQ(names(w.form()->PreferDisplayTabWidget), QStringLiteral("tab1 tab2 tab3"));
    EXPECT_EQ(names(w.form()->PreferDisplayTabWidget2),
              QStringLiteral("RGBtab1 RGBtab2 RGBtab3 RGBtab4 RGBtab5 RGBtab6 RGBtab7 RGBtab9 RGBtab10 RGBtab11 RGBtab12"));
    // Up to RGBtab7 the index is the page's number less one; from RGBtab9 on it is the number less
    // two. RGBtab12 therefore sits at index 10, and code that turns a number into an index must
    // treat the two ranges differently.
    EXPECT_EQ(w.form()->PreferDisplayTabWidget2->indexOf(w.form()->RGBtab9), 7);
    EXPECT_EQ(w.form()->tabWidget->tabBar()->objectName(), QStringLiteral("MidtabWidgetTabBar"));
    EXPECT_EQ(w.form()->PreferDisplayTabWidget2->tabPosition(), QTabWidget::West);
    // Equal minimum and maximum sizes pin the tab widget to the 760 by 487 of its table row, so a
    // layout or a resize cannot stretch it.
    EXPECT_EQ(w.form()->PreferDisplayTabWidget->minimumSize(), QSize(760, 487));
    EXPECT_EQ(w.form()->PreferDisplayTabWidget->maximumSize(), QSize(760, 487));

    // Later siblings lie above earlier ones.
    const auto above = [](QWidget *upper, QWidget *lower) {
        // Qt paints children in list order, and raise() moves a widget to the end of that list.
        // Both widgets must have the same parent: a lower widget from elsewhere gets index -1, and
        // the comparison would then be true whatever the stacking.
        const QObjectList &siblings = upper->parent()->children();
        return siblings.indexOf(upper) > siblings.indexOf(lower);
    };
    EXPECT_TRUE(above(w.form()->DisplayNameLabel, w.form()->TeskDeviceSettingPicture));
    EXPECT_TRUE(above(w.form()->PreferTipsButton6, w.form()->DisplayCtrolsWidget));
    EXPECT_TRUE(above(w.form()->DisplaySwitchLabelwidget, w.form()->DisplaySwitchWidget));
    EXPECT_TRUE(above(w.form()->DisplayCtrolsWidget, w.form()->DisplaySwitchWidget));
    // These two overlap: the button covers x 220 to 243 and y 40 to 63, wholly inside the slider's
    // rectangle, which starts at (82, 40) and is 215 by 75. Were the order reversed, the slider
    // would lie over the button and take its clicks.
    EXPECT_TRUE(above(w.form()->PreferTipsButton4, w.form()->TeskBrightSlider));
    EXPECT_TRUE(above(w.form()->RgbAppliedBtnDis1, w.form()->RgbAppliedBtn1));
    EXPECT_TRUE(above(w.form()->DisplayAPPNameTipsLabel, w.form()->LargePenAPPNameLabel));

    // The properties that change behaviour.
    EXPECT_EQ(w.form()->horizontalSlider_large->minimum(), -3);
    // With the minimum of -3 this gives seven positions around a neutral zero, so code reading the
    // slider must expect negative values.
    EXPECT_EQ(w.form()->horizontalSlider_large->maximum(), 3);
    EXPECT_EQ(w.form()->SleepTimeSlider->value(), 3);
    EXPECT_EQ(w.form()->SleepTimeSlider->maximum(), 5);
    EXPECT_FALSE(w.form()->RMCustomTabButtonA->isEnabled());
    // A QTextEdit is editable by default, so the read-only state has to be set explicitly for the
    // description box, while the custom text box of the next check must stay open to typing.
    EXPECT_TRUE(w.form()->RgbLabelContext4->isReadOnly());
    EXPECT_FALSE(w.form()->RgbLabelCustomtextEdit9->isReadOnly());
    EXPECT_TRUE(w.form()->RecalibrateBtn->isCheckable());
    // Qt buttons start unchecked, so these four checks hold only if the state is set while the
    // window is built. The two unchecked ones after them guard against switching on too much.
    EXPECT_TRUE(w.form()->PreferCompensationCheckBox->isChecked());
    EXPECT_TRUE(w.form()->PreferWakeWithPenCheckBox->isChecked());
    EXPECT_TRUE(w.form()->PreferDisBtnVirtualControl->isChecked());
    EXPECT_TRUE(w.form()->DisplaySwitchControl->isChecked());
    EXPECT_FALSE(w.form()->PreferDisBtnCheckBox->isChecked());
    EXPECT_FALSE(w.form()->DisableTabletBtn->isChecked());
    EXPECT_EQ(w.form()->LPenCustomMenuBtn->layoutDirection(), Qt::RightToLeft);
    // Click focus keeps the field out of the Tab order: moving through the page with the keyboard
    // passes it by, and a mouse click is needed to start entering keys.
    EXPECT_EQ(w.form()->DisplaySwitchlineEdit->focusPolicy(), Qt::ClickFocus);
    // A layout without an explicit spacing takes the style's default, so zero has to be set for
    // the items to touch on every style.
    EXPECT_EQ(w.form()->LPenhorizontalLayout->spacing(), 0);
}

// Only an unnamed window is given the form's name.
TEST_F(MainWindowForm, ANamedWindowKeepsItsName)
{
    for (const QString &name : {QString(), QStringLiteral("Settings")}) {
        // A plain QMainWindow keeps the MainWindow constructor out of the way, so what is seen is
        // the work of setupUi alone. The form object only holds pointers; the widgets belong to
        // the host and go with it.
        QMainWindow host;
        host.setObjectName(name);
        Ui::MainWindow form;
        form.setupUi(&host);
        // The empty name stands for a window that was never named and becomes MainWindow, while
        // Settings has to survive the call.
        EXPECT_EQ(host.objectName(), name.isEmpty() ? QStringLiteral("MainWindow") : name);
        EXPECT_EQ(host.size(), QSize(1016, 755));
    }
}

// The files change between the steps, and after each change open() builds a new window. The test
// therefore does not depend on a running window noticing the change.
TEST_F(MainWindowForm, TheGuidesFlagsAreReadKeyByKeyAndMissingReadsFalse)
{
    // The fresh environment has had no flag file written to it, so this is the case where both
    // values are missing.
    EXPECT_FALSE(open().notCheckUpdate());
    EXPECT_FALSE(window->notShowWiredConMessage());

    const QString flags = env.root() + QStringLiteral("/Applications/Quillmere/.guide/Info.plist");
    // Writing a file does not create its folders, so the path down to .guide has to exist first.
    QDir().mkpath(QFileInfo(flags).absolutePath());
    ASSERT_TRUE(platform::writePropertyList(flags, {{QStringLiteral("notcheckupdate"), true}}));
    EXPECT_TRUE(open().notCheckUpdate());
    // The installation's file now exists but holds only the other key, so a missing key reads
    // false by itself and not merely because the file is absent.
    EXPECT_FALSE(window->notShowWiredConMessage());

    // The user's own value comes first; the installation's fills the rest.
    ASSERT_TRUE(platform::writeFlagFile(QStringLiteral("Info.plist"), {{QStringLiteral("notcheckupdate"), false},
                                                                      {QStringLiteral("notshowwiredconmessage"), true}}));
    // A stored false counts as an answer. The user's false wins over the installation's true, so
    // the lookup goes by whether the key is present; joining the two files with a logical or would
    // give true here.
    EXPECT_FALSE(open().notCheckUpdate());
    EXPECT_TRUE(window->notShowWiredConMessage());
}

TEST_F(MainWindowForm, ClicksReachTheSlotsByName)
{
    MainWindow &w = open();
    w.show();
    // click() works on a button that is not on screen as long as it is enabled, so the hidden
    // title strip does not stand in the way of either button.
    w.form()->MinipushButton->click();
    EXPECT_TRUE(w.isMinimized());
    // Qt still reports a minimised window as visible. The window is brought back first, so the
    // last check can pass only if the close button really hides it.
    w.OnShowDriver();
    w.form()->ClosedpushButton->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowForm, TheSettingsVersionComparedWithAnotherFile)
{
    MainWindow &w = open();
    const QString other = env.path() + QStringLiteral("/other.xml");
    // Opening with WriteOnly truncates, so each call replaces the whole file, and the QFile closes
    // at the end of the lambda, before the version is read. A failed assertion leaves only the
    // lambda, not the test.
    const auto write = [](const QString &path, const char *version) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<?xml version=\"1.0\"?><QuillmereConfig><Devices version=\"") + version
                + "\"/></QuillmereConfig>");
    };
    // The marker text shows whether the call touched the argument: it is cleared when a version
    // cannot be had from one of the files and left alone when both could be read.
    QString reason = QStringLiteral("kept");
    write(other, "1.0");
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason)); // no settings of the user
    EXPECT_TRUE(reason.isEmpty());
    // The call before cleared the marker, so it is set again for the cases in which it must
    // survive.
    reason = QStringLiteral("kept");
    QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
    write(env.home() + QStringLiteral("/.Quillmere/config.xml"), "1.3");
    // 1.3 is accepted against 1.0, so the part after the dot does not have to agree.
    // configVersion() accordingly gives just 1.
    EXPECT_TRUE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_EQ(w.configVersion(), QStringLiteral("1"));
    write(other, "2.0");
    // Here both versions are readable but 2.0 does not suit the user's 1.3, so the answer is false
    // with the marker intact. That also proves the successful call before it left the marker
    // alone.
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_EQ(reason, QStringLiteral("kept"));
    // An empty version attribute counts like a missing file: false, with the argument cleared. A
    // caller can thus tell an unreadable version from one that differs.
    write(other, "");
    EXPECT_FALSE(w.GetConfigXMLFileVersion(other, reason));
    EXPECT_TRUE(reason.isEmpty());
}

// What the constructor does with the form: the colour presets answer with
// the display's mode numbers, the controls that wait for a device or a
// page start hidden.
TEST_F(MainWindowForm, TheConstructorWiresAndHidesTheForm)
{
    MainWindow &w = open();
    // The number in a button's name is not always its id: button 7 answers with 9, button 12 with
    // 7 and button 10 with 8, while 1, 5 and 11 keep theirs. Code handling a click must use the
    // group's id and not the name.
    const std::pair<QPushButton *, int> presets[] = {
        {w.form()->RgbAppliedBtn1, 1}, {w.form()->RgbAppliedBtn5, 5}, {w.form()->RgbAppliedBtn7, 9},
        {w.form()->RgbAppliedBtn12, 7}, {w.form()->RgbAppliedBtn10, 8}, {w.form()->RgbAppliedBtn11, 11}};
    for (const auto &preset : presets) {
        ASSERT_NE(preset.first->group(), nullptr) << qPrintable(preset.first->objectName());
        // Ids that QButtonGroup hands out by itself are negative, so a positive value shows that
        // the button was added with an explicit number.
        EXPECT_EQ(preset.first->group()->id(preset.first), preset.second);
    }
    // These two buttons belong to no group, so a handler on the preset group does not hear their
    // clicks.
    EXPECT_EQ(w.form()->RgbAppliedBtn6->group(), nullptr);
    EXPECT_EQ(w.form()->RgbAppliedBtn9->group(), nullptr);
    // isHidden() is used because the window has not been shown: isVisible() would be false for
    // every child, whereas isHidden() is true for a child only if it was hidden itself. The list
    // type is spelled out since the pointers have different classes.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             w.form()->pushButton_editApp_LargePen, w.form()->pushButton_editApp_ThinPen, w.form()->RgbAppliedBtnDis9,
             w.form()->DisplaySwitchLabelText, w.form()->PreferDisBtnVirtualControlgroupBox,
             w.form()->btn_update, w.form()->btn_firmwareupdate, w.form()->ThinPenNameLabel})
        EXPECT_TRUE(hidden->isHidden()) << qPrintable(hidden->objectName());
    EXPECT_TRUE(w.form()->RgbAppliedBtnDis12->isEnabled());
    // A button group is exclusive by default; with that off, several display buttons can be
    // checked at the same time.
    EXPECT_FALSE(w.displaySwitchGroup()->exclusive());
    // The accessor must return the very layout installed on the scroll area's contents, or buttons
    // added through it would not appear in the list.
    EXPECT_EQ(w.form()->scrollAreaWidgetContents->layout(), w.displaySwitchLayout());
    EXPECT_EQ(w.form()->PreferColorListView->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.form()->lab_version->text(), w.driverVersion());
    // Without this check the comparison above would also pass with both texts empty.
    EXPECT_FALSE(w.driverVersion().isEmpty());
    // Nothing is shown until the window is asked to show (a login start
    // shows nothing at all).
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << qPrintable(top->objectName()) << " " << top->metaObject()->className();
}

// The store, caption window and language files a window sets up end with
// it, so that the next window sets up its own; what it found set up stays.
TEST_F(MainWindowForm, WhatTheWindowSetsUpEndsWithItAndWhatItFoundStays)
{
    // The second round starts from what the first left behind, so it shows that a later window
    // sets everything up again after the pointers were cleared.
    for (int round = 0; round < 2; ++round) {
        open();
        EXPECT_NE(CGlobalData::g_pxmlHelp, nullptr);
        EXPECT_NE(CGlobalData::Show_Info, nullptr);
        EXPECT_NE(CGlobalData::Language_Config, nullptr);
        EXPECT_NE(CGlobalData::Name_Config, nullptr);
        window.reset();
        EXPECT_EQ(CGlobalData::g_pxmlHelp, nullptr);
        EXPECT_EQ(CGlobalData::Show_Info, nullptr);
        EXPECT_EQ(CGlobalData::Language_Config, nullptr);
        EXPECT_EQ(CGlobalData::Name_Config, nullptr);
    }

    // Both objects live on the stack and are installed before the window opens. If the window took
    // them for its own and deleted them, the test would crash.
    XMLHelp store(env.path() + QStringLiteral("/config.xml"), env.path() + QStringLiteral("/Template.xml"), env.path());
    QSettings texts(env.path() + QStringLiteral("/texts.ini"), QSettings::IniFormat);
    CGlobalData::g_pxmlHelp = &store;
    CGlobalData::Language_Config = &texts;
    open();
    EXPECT_EQ(CGlobalData::g_pxmlHelp, &store);
    EXPECT_EQ(CGlobalData::Language_Config, &texts);
    // Finding Language_Config already set makes the window skip Name_Config as well, so code
    // running in this state has to cope with a null name file.
    EXPECT_EQ(CGlobalData::Name_Config, nullptr) << "the language files are set up together or not at all";
    window.reset();
    EXPECT_EQ(CGlobalData::g_pxmlHelp, &store);
    EXPECT_EQ(CGlobalData::Language_Config, &texts);
    // The globals are cleared here because the locals die before TearDown runs. Otherwise the next
    // window would find dangling pointers and take them for a store and texts already set up.
    CGlobalData::g_pxmlHelp = nullptr;
    CGlobalData::Language_Config = nullptr;
}
