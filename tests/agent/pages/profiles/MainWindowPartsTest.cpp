// The main window's side of pairing and diagnostics offscreen: the settings
// menu's pairing entry with the dongle's leaving, and the update-check
// choice stored for the guide.

#include "ProfilesFixture.h"

#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/profiles/PairDevice.h"
#include "agent/shell/MainWindow.h"
#include "agent/shell/SettingMenuList.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/TestDisplays.h"

#include "quillmere_profilepages_autogen/include/ui_PairDevice.h"
#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Drives a real main window on test displays and checks what it passes on to others. One test
// opens the pairing dialog from the settings menu and, from inside its modal loop, removes the
// dongle and emits the window's signal. The other switches the update check off and on and reads
// the stored flags back from disk. The window is built after the platform objects are registered
// and destroyed before they are withdrawn.
class MainWindowParts : public ProfilesTest
{
protected:
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
        ProfilesTest::TearDown();
    }
};

TEST_F(MainWindowParts, ThePairingEntryHearsTheDongleLeave)
{
    place(1, "Quillmere Receiver", 0x80, "M5c1028bd5211");
    place(2, "Pen Tablet Vale", 0x12);
    QString after;
    bool listed = false;
    // The menu action below blocks until the dialog closes, so the steps are queued beforehand and
    // run in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<PairDevice *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->form()->PairDevice2->ShowMenuListView();
        // Two devices are in the slots but one row is expected on page 1. The result is kept in a
        // variable and checked after the dialog has closed.
        listed = dialog->form()->stackedWidget->currentIndex() == 1 && dialog->rowTexts().size() == 1;
        // The dongle's object leaves its slot; the window says so.
        delete CGlobalData::TabletArray[1];
        CGlobalData::TabletArray[1] = nullptr;
        emit window->DongleConnect(false, 3); // another slot: nothing changes
        EXPECT_EQ(dialog->form()->stackedWidget->currentIndex(), 1);
        emit window->DongleConnect(false, 1);
        EXPECT_EQ(dialog->form()->stackedWidget->currentIndex(), 0);
        // The text is read before accept, as the dialog may not exist once the action returns.
        after = dialog->form()->PairDevice1->findChild<QLabel *>(QStringLiteral("NCMBLabel3"))->text();
        dialog->accept();
    });
    window->SettingMenuSelectedAction(QString(), SettingMenuList::Pair);
    // Both results start out as failures, false and empty, so the test also fails if the queued
    // steps did not run.
    EXPECT_TRUE(listed);
    EXPECT_EQ(after, QStringLiteral("Dongle not detected"));
}

TEST_F(MainWindowParts, TheUpdateCheckChoiceIsStoredForTheGuide)
{
    // The user's own flags file takes the choice; the installation's is
    // never written.
    const QString installed = platform::installedFlagPath(QStringLiteral("Info.plist"));
    QDir().mkpath(QFileInfo(installed).path());
    ASSERT_TRUE(platform::writePropertyList(installed, {{QStringLiteral("Mode"), QStringLiteral("Release")}}));
    // The bytes are taken before the window touches anything, to be compared with the file at the
    // end.
    const QByteArray installedBytes = [&] {
        QFile f(installed);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString flags = platform::userFlagPath(QStringLiteral("Info.plist"));
    QDir().mkpath(QFileInfo(flags).path());
    // An existing key is stored first, to show that saving the choice merges into the file and
    // does not replace it.
    ASSERT_TRUE(platform::writePropertyList(flags, {{QStringLiteral("guide"), true}}));
    window->show();
    window->onCheckUpdateDriver(true);
    QVariantMap read;
    ASSERT_TRUE(platform::readPropertyList(flags, read));
    EXPECT_EQ(read.value(QStringLiteral("notcheckupdate")), QVariant(true));
    EXPECT_EQ(read.value(QStringLiteral("guide")), QVariant(true)); // the guide's own keys stay
    EXPECT_TRUE(window->notCheckUpdate());
    // isVisibleTo asks whether the button would show if the window did, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_FALSE(window->form()->btn_update->isVisibleTo(window.get()));
    EXPECT_FALSE(window->form()->btn_firmwareupdate->isVisibleTo(window.get()));
    window->onCheckUpdateDriver(false);
    ASSERT_TRUE(platform::readPropertyList(flags, read));
    // Switching back stores an explicit false and does not remove the key.
    EXPECT_EQ(read.value(QStringLiteral("notcheckupdate")), QVariant(false));
    EXPECT_FALSE(window->notCheckUpdate());
    QFile f(installed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), installedBytes);
}

} // namespace
