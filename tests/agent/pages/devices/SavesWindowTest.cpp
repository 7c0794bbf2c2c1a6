// A setting changed in the real window is saved where the user keeps it:
// through a link into ~/.Quillmere, and, on a full disk, once there is space
// again without another change, the user told once per spell of failing
// saves in the box the failed export uses; a pen page's choice the settings
// file cannot take at all said and shown no more; the box that tells of a
// link not followed answered from the keyboard.

#include "WindowFixture.h"

#include "agent/functions/FunctionMenus.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/store/SaveRetry.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <sys/stat.h>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";

class SavesWindowTest : public DeviceWindowTest
{
protected:
    // The window on one tablet, its page current.
    void openOnTablet()
    {
        driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
        openWindow();
        ASSERT_NE(window->CurrentDevice(), nullptr);
    }
    // The express keys turned off or on in the preferences, as a click does.
    void turnKeys(bool off)
    {
        ASSERT_NE(ui->DisableTabletBtn->isChecked(), off);
        ui->DisableTabletBtn->click();
    }
    static QByteArray keysOff(bool off)
    {
        return off ? "<DisableQuickKey RotateDisableKey=\"0\">1<" : "<DisableQuickKey RotateDisableKey=\"0\">0<";
    }

    // The boxes shown now.
    static QList<ApplyToAllAPP *> boxes()
    {
        QList<ApplyToAllAPP *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<ApplyToAllAPP *>(w); box && box->isVisible())
                shown << box;
        return shown;
    }
};

TEST_F(SavesWindowTest, ASettingsFileLinkedFromElsewhereGetsTheChangeAndTheLinkStays)
{
    const QString target = env.home() + QStringLiteral("/dotfiles/quillmere/config.xml");
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::rename(configPath, target));
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/quillmere/config.xml"), configPath));
    openOnTablet();

    turnKeys(true);
    EXPECT_TRUE(readFile(target).contains(keysOff(true)));
    EXPECT_TRUE(QFileInfo(configPath).isSymLink());
    EXPECT_EQ(QFileInfo(configPath).symLinkTarget(), target);
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.xml"});
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SavesWindowTest, OnAFullDiskASettingIsSavedOnceThereIsSpaceAndTheUserIsToldOncePerSpell)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    SmallFilesystem disk(folder, 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
    for (const char *name : {"config.xml", "Template.xml"})
        ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("resources/") + QLatin1String(name)),
                                folder + QLatin1Char('/') + QLatin1String(name)));
    openOnTablet();
    const QByteArray before = config();
    ASSERT_TRUE(before.contains(keysOff(false)));

    ASSERT_TRUE(disk.fill());
    turnKeys(true);
    ASSERT_TRUE(spinUntil([] { return !boxes().isEmpty(); }, 10000));
    ASSERT_EQ(boxes().size(), 1);
    ApplyToAllAPP *box = boxes().front();
    auto *text = box->findChild<QTextEdit *>(QStringLiteral("ApplyTextEdit"));
    auto *ok = box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok"));
    auto *cancel = box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_cancel"));
    ASSERT_TRUE(text && ok && cancel);
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("Settings cannot be saved now (is the disk full?). Your changes are kept and saved as "
                             "soon as they can be."));
    EXPECT_FALSE(cancel->isVisible());
    // More changes while it is full: the one box, and the file as it was.
    turnKeys(false);
    turnKeys(true);
    spinFor(200);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(config(), before);
    // Seen and closed: no second word in the same spell.
    ok->click();
    ASSERT_TRUE(spinUntil([] { return boxes().isEmpty(); }));
    turnKeys(false);
    turnKeys(true);
    spinFor(200);
    EXPECT_TRUE(boxes().isEmpty());

    // Space again: the last state reaches the file without another change.
    disk.release();
    // Within the longest pause between tries, however long the disk was full.
    EXPECT_TRUE(spinUntil([&] { return config().contains(keysOff(true)); }, 2 * SaveRetry::kLongestPauseMs))
        << "not saved once there was space again";
    EXPECT_TRUE(boxes().isEmpty());

    // A save that succeeds ends the spell: the next failing one is told.
    turnKeys(false);
    EXPECT_TRUE(config().contains(keysOff(false)));
    ASSERT_TRUE(disk.fill());
    turnKeys(true);
    EXPECT_TRUE(spinUntil([] { return boxes().size() == 1; }, 10000));
    disk.release();
    EXPECT_TRUE(spinUntil([&] { return config().contains(keysOff(true)); }, 2 * SaveRetry::kLongestPauseMs));
}

} // namespace

// The box that tells of a settings link not followed has one answer, its
// OK, drawn as the default: Enter, the keypad's Enter and Space give it,
// sent to the box's window as a keyboard sends them.
TEST_F(SavesWindowTest, TheBoxOfALinkNotFollowedIsAnsweredByEnterAndSpace)
{
    // config.xml linked into a folder every user may write.
    const QString shared = env.home() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(QFile::rename(configPath, shared + QStringLiteral("/config.xml")));
    ASSERT_TRUE(QFile::link(shared + QStringLiteral("/config.xml"), configPath));
    const struct
    {
        const char *name;
        Qt::Key key;
    } keys[] = {{"Enter", Qt::Key_Return}, {"the keypad's Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        window.reset();
        openWindow();
        ASSERT_TRUE(spinUntil([] { return boxes().size() == 1; }, 10000)) << "no box tells of the link";
        const QPointer<ApplyToAllAPP> box = boxes().front();
        EXPECT_TRUE(box->findChild<QTextEdit *>(QStringLiteral("ApplyTextEdit"))->toPlainText().contains(
            QStringLiteral("~/.Quillmere/config.xml")));
        int answer = -1;
        QObject::connect(box, &QDialog::finished, [&answer](int result) { answer = result; });
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == box; }, 20000));
        // Enter answers on its press, and the box then goes with its window.
        const QPointer<QWindow> keyboard = box->windowHandle();
        QTest::keyPress(keyboard, k.key);
        if (keyboard)
            QTest::keyRelease(keyboard, k.key);
        EXPECT_TRUE(spinUntil([&] { return box.isNull() || !box->isVisible(); }, 5000)) << "the box is still open";
        EXPECT_EQ(answer, QDialog::Accepted);
        if (!box.isNull())
            box->close();
    }
}

// A start on a full disk leaves config.xml missing (the factory copy cannot
// be put there) and the tablet served on its defaults: a choice on a pen
// page then has nowhere to go. It says so, and the page shows again what the
// tablet holds; nothing is written.
TEST_F(SavesWindowTest, APenPageChoiceTheSettingsFileCannotTakeIsSaidAndThePageShowsWhatIsHeld)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    SmallFilesystem disk(folder, 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
    ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("resources/Template.xml")), templatePath));
    ASSERT_TRUE(disk.fill());
    openOnTablet();
    ASSERT_FALSE(QFileInfo::exists(configPath));
    window->onTurnHomeClickedWidget(window->largePenItem());
    KeyCombox *top = ui->LargePenBottomCMB_top;
    QSlider *slider = ui->horizontalSlider_large;
    const struct
    {
        const char *what;
        std::function<void()> choose;
        std::function<int()> shown;
    } choices[] = {
        {"button choice",
         [&] {
             QTimer::singleShot(0, [] {
                 QWidget *menu = QApplication::activePopupWidget();
                 ASSERT_NO_FATAL_FAILURE(chooseInFunctionMenu(menu, short(7)));
                 menu->close();
             });
             top->ShowMenuListView();
             QCoreApplication::sendPostedEvents();
         },
         [&] { return int(top->currentId()); }},
        {"pressure level",
         [&] {
             slider->triggerAction(slider->value() < slider->maximum() ? QAbstractSlider::SliderSingleStepAdd
                                                                       : QAbstractSlider::SliderSingleStepSub);
         },
         [&] { return slider->value(); }},
    };
    for (const auto &c : choices) {
        SCOPED_TRACE(c.what);
        const int held = c.shown();
        CapturedLog log;
        c.choose();
        EXPECT_EQ(log.matching(QStringLiteral("The pen page's %1 is not stored").arg(QLatin1String(c.what))).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(c.shown(), held) << "the page shows a choice that was not stored";
        EXPECT_FALSE(QFileInfo::exists(configPath));
    }
}
