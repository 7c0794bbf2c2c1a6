// The left list and the settings menu on the real window offscreen: the
// fixed entries, the divider, the menu's entries by page and application,
// dispatch by place with two entries of one text, the reset's refusal, and
// the diagnostic window's use of the live data on each way it closes.

#include "agent/pages/profiles/FileChooser.h"
#include "agent/shell/MainWindow.h"
#include "agent/shell/SettingMenuList.h"
#include "agent/store/GlobalData.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"
#include "support/CapturedLog.h"
#include "support/TempEnvironment.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// The window with the driver's forwarding switch recorded.
class RecordingWindow : public MainWindow
{
public:
    // Holds the switches in the order they were sent, so a test compares the whole sequence:
    // {true, false} means on once and off once, with no repeats in between.
    QList<bool> forwarding;

protected:
    // Records without calling the base, so a test sees the switch and nothing goes on to the
    // driver.
    void sendPenDataForwarding(bool on) override { forwarding << on; }
};

// Calls `act` with the first modal dialog that opens. The poll is the
// application's: its deletion, asked for from within the dialog's own loop,
// may find no later loop to run it, and the application ends it then.
void whenDialogOpens(std::function<void(QDialog *)> act)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, because closing a dialog can process events and the next
            // tick would otherwise call `act` a second time.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}

class Navigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
        window = std::make_unique<RecordingWindow>();
        ui = window->form();
        // A disabled widget does not take focus, and the divider test gives this list the focus,
        // so it is enabled whatever state the window left it in.
        ui->listWidget_left->setEnabled(true);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the displays and the notification center it was built with
        // are still installed.
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
    }
    // Opens the settings menu, lets `look` see it, then chooses entry
    // `choose` (none when -1).
    void openMenu(std::function<void(SettingMenuList &)> look, int choose = -1)
    {
        // Connected before the click, because the menu is opened from within
        // on_btn_setting_clicked() and `look` must see it there. `look` and `choose` are copied
        // into the slot; the menu is passed by reference and lives only as long as the window
        // keeps it.
        QObject::connect(window.get(), &MainWindow::settingMenuOpened, window.get(),
                         [&, look, choose](QWidget *widget) {
                             auto &menu = static_cast<SettingMenuList &>(*widget);
                             look(menu);
                             // The zero timer fires when control is back in an event loop, so the
                             // choice comes after the slots of this signal have returned. The menu
                             // is the timer's context object: if it is destroyed first, the call
                             // is dropped and its reference is not used.
                             QTimer::singleShot(0, &menu, [&menu, choose] {
                                 if (choose >= 0)
                                     menu.action(choose)->trigger();
                                 // Triggering an action from code does not close its menu, so the
                                 // menu is hidden here, with or without a choice.
                                 menu.menu()->hide();
                             });
                         });
        window->on_btn_setting_clicked();
        // Drops the connections to this signal, so the next openMenu() runs its own `look` alone.
        // An earlier `look` may hold references to locals that are gone.
        QObject::disconnect(window.get(), &MainWindow::settingMenuOpened, nullptr, nullptr);
    }
    void showPenPage()
    {
        // The large pen entry is in no list at first, so it is placed in row 1, right after Home,
        // before it can be made current. The list owns it from then on.
        ui->listWidget_left->insertItem(1, window->largePenItem());
        ui->listWidget_left->setCurrentItem(window->largePenItem());
    }

    // Declared first, so it is built before the members below and destroyed after them.
    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<RecordingWindow> window;
    Ui::MainWindow *ui = nullptr;
};

} // namespace

TEST_F(Navigation, TheFixedEntriesAndTheirPages)
{
    QListWidget *list = ui->listWidget_left;
    EXPECT_EQ(ui->tabWidget->tabBar()->objectName(), QStringLiteral("MidtabWidgetTabBar"));
    // Hidden entries count too: the three are Home, the divider and the preferences, and just Home
    // can be seen.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0), window->homeItem());
    EXPECT_EQ(list->currentItem(), window->homeItem());
    EXPECT_EQ(window->homeItem()->text(), QStringLiteral("Home"));
    EXPECT_TRUE(window->dividerItem()->isHidden());
    EXPECT_FALSE(window->dividerItem()->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(window->preferencesItem()->isHidden());
    EXPECT_EQ(window->largePenItem()->listWidget(), nullptr);
    EXPECT_EQ(window->thinPenItem()->text(), QStringLiteral("Thin Pen"));
    EXPECT_EQ(ui->RMCustomTabButtonA->toolTip(), QStringLiteral("Home"));

    // Making an entry current must change the page and the top stack together: index 2 for the
    // preferences, 1 for the large pen.
    window->preferencesItem()->setHidden(false);
    list->setCurrentItem(window->preferencesItem());
    EXPECT_EQ(ui->tabWidget->currentWidget(), ui->tab_preferences);
    EXPECT_EQ(ui->stacked_top->currentIndex(), 2);
    showPenPage();
    EXPECT_EQ(ui->tabWidget->currentWidget(), ui->tab_largepen);
    EXPECT_EQ(ui->stacked_top->currentIndex(), 1);
}

TEST_F(Navigation, TheDividerGivesThePreviousEntryBack)
{
    showPenPage();
    // The divider is shown and enabled on purpose, so that nothing in the list itself keeps it
    // from becoming current and the window's own handling is what gets tested.
    window->dividerItem()->setHidden(false);
    window->dividerItem()->setFlags(window->dividerItem()->flags() | Qt::ItemIsEnabled);
    ui->listWidget_left->setFocus();
    // No event loop runs between this call and the checks, so the previous entry has to be put
    // back within the change itself.
    ui->listWidget_left->setCurrentItem(window->dividerItem());
    EXPECT_EQ(ui->listWidget_left->currentItem(), window->largePenItem());
    EXPECT_EQ(ui->tabWidget->currentWidget(), ui->tab_largepen);
}

TEST_F(Navigation, DeleteIsOfferedOnlyOnPagesOfAnApplicationThatCanBeDeleted)
{
    const auto deleteState = [&](bool *shown, bool *enabled) {
        openMenu([=](SettingMenuList &menu) {
            *shown = menu.menu()->actions().contains(menu.action(SettingMenuList::DeleteApp));
            *enabled = menu.action(SettingMenuList::DeleteApp)->isEnabled();
            EXPECT_EQ(menu.menu()->objectName(), QStringLiteral("SettingMenu"));
            EXPECT_EQ(menu.menu()->actions().size(), 10); // six entries, four separators when shown
        });
    };
    bool shown = true, enabled = true;
    // deleteState also expects the ten actions of a menu that has the delete entry, so Home, where
    // the entry is left out, is looked at on its own.
    openMenu([&](SettingMenuList &menu) {
        shown = menu.menu()->actions().contains(menu.action(SettingMenuList::DeleteApp));
    });
    EXPECT_FALSE(shown); // Home

    showPenPage();
    // With application 1 selected the entry is in the menu but disabled; with application 2 it can
    // be chosen.
    window->setSelectedAppIndex(1);
    deleteState(&shown, &enabled);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(enabled);
    window->setSelectedAppIndex(2);
    deleteState(&shown, &enabled);
    EXPECT_TRUE(enabled);
}

TEST_F(Navigation, EachEntryIsCarriedOutByItsPlaceEvenWithTwoEntriesOfOneText)
{
    QSettings texts(env.path() + QStringLiteral("/language.ini"), QSettings::IniFormat);
    texts.beginGroup(QStringLiteral("language"));
    texts.setValue(QStringLiteral("SettingMenu.2"), QStringLiteral("Transfer"));
    texts.setValue(QStringLiteral("SettingMenu.3"), QStringLiteral("Transfer"));
    // The menu reads its texts through this global, so it must be set before a menu is opened.
    // `texts` is a local of the test, which is why the former pointer is kept for the end.
    QSettings *kept = CGlobalData::Language_Config;
    CGlobalData::Language_Config = &texts;
    showPenPage();
    window->setSelectedAppIndex(2);
    for (int index : {SettingMenuList::DeleteApp, SettingMenuList::Export, SettingMenuList::Import,
                      SettingMenuList::Pair}) {
        // A new capture for each entry, so the count of one below belongs to this choice alone.
        CapturedLog log;
        // The answer to a dialog is arranged before the menu opens, because the dialog's own loop
        // holds up openMenu() until someone closes it.
        if (index == SettingMenuList::Pair)
            whenDialogOpens([](QDialog *d) { d->accept(); });
        if (index == SettingMenuList::Export)
            whenDialogOpens([](QDialog *d) { d->reject(); });
        // The import's file chooser is cancelled.
        setFileDialogAnswer([](QFileDialog &) { return QString(); });
        openMenu([](SettingMenuList &) {}, index);
        setFileDialogAnswer({});
        ASSERT_EQ(log.matching(QStringLiteral("SettingMenuList:")).size(), 1) << index;
        // The number at the end of the line is the entry's place. The text could not tell the two
        // "Transfer" entries apart.
        EXPECT_TRUE(log.matching(QStringLiteral("SettingMenuList:")).front().endsWith(QStringLiteral("-- %1").arg(index)))
            << qPrintable(log.matching(QStringLiteral("SettingMenuList:")).front());
    }
    CGlobalData::Language_Config = kept;
}

TEST_F(Navigation, RefusingTheResetChangesNothingAndAcceptingItResets)
{
    // Refusing comes first, on the same window, so the pass that expects no reset line cannot be
    // helped by an earlier reset.
    for (bool accept : {false, true}) {
        CapturedLog log;
        whenDialogOpens([accept](QDialog *box) { accept ? box->accept() : box->reject(); });
        openMenu([](SettingMenuList &) {}, SettingMenuList::ResetAll);
        EXPECT_EQ(log.matching(QStringLiteral("reset to its defaults")).size(), accept ? 1 : 0) << accept;
    }
}

TEST_F(Navigation, TheDiagnosticWindowEndsItsUseOfTheLiveDataOnEveryClose)
{
    // Three ways out of a dialog: accepted, rejected by Escape, and closed as a window. Each must
    // give the forwarding back.
    const std::function<void(QDialog *)> closes[] = {
        [](QDialog *d) { d->accept(); },
        [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog *d) { d->close(); },
    };
    for (const auto &close : closes) {
        window->forwarding.clear();
        whenDialogOpens([&](QDialog *d) {
            EXPECT_EQ(window->diagnosisWindow(), d);
            // Exactly one switch by the time the dialog is up: forwarding is on before the user
            // sees the window, and it was not sent twice.
            EXPECT_EQ(window->forwarding, QList<bool>{true});
            EXPECT_TRUE(d->findChild<QLabel *>(QStringLiteral("diagnosis_systemVersion"))->toolTip().startsWith(QStringLiteral("Linux ")));
            close(d);
        });
        openMenu([](SettingMenuList &) {}, SettingMenuList::Diagnostics);
        EXPECT_EQ(window->forwarding, (QList<bool>{true, false}));
        EXPECT_EQ(window->diagnosisWindow(), nullptr);
        EXPECT_EQ(window->penDataForwardingUsers(), 0);
    }
    // Another user keeps it on past the window's close.
    window->forwarding.clear();
    // The users go 0, 1, 2, 1, 0: this call, the dialog opening, the dialog closing, the release.
    // The switch is sent on the first step and the last, so the dialog adds nothing to the list
    // while this user holds on.
    window->AcquirePenDataForwarding();
    whenDialogOpens([](QDialog *d) { d->accept(); });
    openMenu([](SettingMenuList &) {}, SettingMenuList::Diagnostics);
    EXPECT_EQ(window->forwarding, QList<bool>{true});
    window->ReleasePenDataForwarding();
    EXPECT_EQ(window->forwarding, (QList<bool>{true, false}));
}
