// The wizard's window in this process, on the HID double with two
// displays: detection and its steps, the keyboard and mapping pages, and a
// whole run from GUIDED SETUP to FINISH.

#include "GuideFixture.h"

#include "ui_MainWindow.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "guide/HidApi.h"
#include "guide/KeyComBox.h"
#include "guide/MainWindow.h"
#include "guide/PreferencesMapping.h"
#include "platform/PropertyList.h"
#include "support/Spin.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace quill;
using namespace quill::guide;
using namespace quill::test;

namespace {

// In config.xml an address turns up as its hex digits after an M, so this one gives the tag
// M5c1028bd5204 that the guided run looks for.
const Address kTablet{0x5c, 0x10, 0x28, 0xbd, 0x52, 0x04};
// The two remotes differ in their last byte only, so they count as two only if the whole address
// is compared.
const Address kRemoteA{0x11, 0x22, 0x33, 0x44, 0x55, 0x01};
const Address kRemoteB{0x11, 0x22, 0x33, 0x44, 0x55, 0x02};

// A test attaches devices first and then calls build, which constructs the window and lets the
// first reports in. Receivers also need a thread that answers the guide's probe, since their
// remotes are known only from injected reports. Such a test calls receiverWith, build and
// joinAnswers, and then waits with spinUntil, because a report that has been injected is not yet
// one the window has handled.
class WizardTest : public GuideFixture
{
protected:
    void SetUp() override
    {
        GuideFixture::SetUp();
        installFiles();
    }
    void TearDown() override
    {
        // The window has to go first, while the devices and files it works with still exist in the
        // base fixture.
        window.reset();
        GuideFixture::TearDown();
    }
    void build()
    {
        // The new window is constructed before the assignment destroys an old one. Tests that
        // build twice reset window themselves, so that two never exist side by side.
        window = std::make_unique<MainWindow>();
        // The watcher's first reports of the devices, as they come before
        // the user can press anything.
        QCoreApplication::processEvents();
    }
    // A receiver that names `remotes` once the guide probes it.
    uint32_t receiverWith(std::vector<Address> remotes, const Address &own)
    {
        const uint32_t id = attach(guideDevice(0x5202, 0x80, own));
        // The thread outlives this call, so it takes its own copy of the remotes. Capturing the
        // parameter by reference would leave it dangling.
        answering.emplace_back([this, id, remotes] {
            // The thread waits until the guide has written to the receiver, 500 times 5 ms or
            // about 2.5 seconds at most. After that it sends its reports in any case.
            for (int i = 0; i < 500 && writesTo(id).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Slots are numbered from 1, so two remotes report as 1 and 2 in the order given.
            uint8_t slot = 1;
            for (const Address &a : remotes)
                inject(id, wirelessReport(0x02, slot++, 0x20, a));
        });
        return id;
    }
    void joinAnswers()
    {
        for (std::thread &t : answering)
            t.join();
        // Joined threads are dropped so that a second round of receivers in the same test starts
        // with an empty list.
        answering.clear();
    }
    // Places without a dot are passed over, so the length of the list is also the number of dots
    // that exist.
    QStringList dotsOf() const
    {
        QStringList xs;
        for (int i = 0; i < MainWindow::kMaxStepDots; ++i) {
            if (QRadioButton *dot = window->StepDot(i))
                xs << QString::number(dot->x());
        }
        return xs;
    }
    // The flags are copied out, so the result stays as it was when the window changes them later.
    // Flag i belongs to page i + 1 of the stacked widget: flag 4 is the mapping page 5, flag 5 the
    // dial page 6.
    std::vector<int> flags() const
    {
        return std::vector<int>(window->StepFlags(), window->StepFlags() + 8);
    }
    Ui::GuideWizard *ui() const { return window->Form(); }
    // The layout is picked through the real menu. An unknown name selects nothing, the wait runs
    // out after 30 seconds, and its result is not reported, so callers check KeyBoardIndex or the
    // picture themselves.
    void chooseLayout(const QString &name)
    {
        keycombox *combo = ui()->KeyComWidget;
        // The timer is set before the click that opens the menu, so its action can run while the
        // menu is open, even if the click does not return until the menu closes.
        QTimer::singleShot(100, [combo, name] {
            QMenu *menu = combo->openView()->menu();
            for (QAction *a : menu->actions()) {
                if (a->text() == name)
                    menu->setActiveAction(a);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QWidget *frame = combo->findChild<QWidget *>(QStringLiteral("KeyComboxWidget"));
        // The frame is told by hand that the pointer has entered, before the click arrives.
        // sendEvent delivers at once, so an event on the stack is enough.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(frame, &enter);
        QTest::mouseClick(frame, Qt::LeftButton);
        spinUntil([combo, name] { return combo->text() == name; }, 30000);
    }

    std::unique_ptr<MainWindow> window;
    // Destroying a std::thread that is still joinable ends the program, so a test that uses
    // receiverWith must call joinAnswers.
    std::vector<std::thread> answering;
};

} // namespace

// The same tablet is set up once per display count. A second display adds only flag 4, the mapping
// page, and so a seventh dot; the dots stand 25 pixels apart in both cases.
TEST_F(WizardTest, OneTabletWithOneOrTwoDisplays)
{
    struct Case
    {
        int displays;
        std::vector<int> flags;
        QStringList dots;
    } cases[] = {
        {1, {1, 1, 1, 1, 0, 0, 1, 1}, {"372", "397", "422", "447", "472", "497"}},
        {2, {1, 1, 1, 1, 1, 0, 1, 1}, {"355", "380", "405", "430", "455", "480", "505"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.displays);
        useDisplays(c.displays);
        const uint32_t id = attach(guideDevice(0x5204, 0x14, kTablet));
        build();
        // Until GUIDED SETUP is pressed the window ignores arriving devices; the press itself does
        // the detection and lifts this.
        EXPECT_TRUE(window->IgnoresArrivals());
        EXPECT_EQ(ui()->stackedWidget->currentIndex(), 0);
        QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
        EXPECT_FALSE(window->IgnoresArrivals());
        EXPECT_EQ(window->DeviceCase(), 1);
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(dotsOf(), c.dots);
        EXPECT_EQ(ui()->stackedWidget->currentIndex(), 1);
        EXPECT_EQ(ui()->DeviceConnectLabel->property("picture").toString(), QStringLiteral("deviceconnect_1.png"));
        EXPECT_TRUE(!ui()->SkipButton->isHidden());
        // The picture is 400 wide and centred in 870, which puts its left edge at 235.
        EXPECT_EQ(ui()->DeviceConnectLabel->x(), (870 - 400) / 2);
        // The window goes before the device is detached, so it does not react to the removal. The
        // short spin then lets that removal be reported before the next round attaches its device.
        window.reset();
        detach(id);
        spinFor(20);
    }
}

TEST_F(WizardTest, RemotesBehindReceiversAreCountedOnce)
{
    receiverWith({kRemoteA, kRemoteB}, {1, 1, 1, 1, 1, 1});
    build();
    joinAnswers();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    // The reports are in the queue by now, but the window counts the remotes only as its event
    // loop gets to them.
    ASSERT_TRUE(spinUntil([this] { return window->DeviceCase() == 4; }));
    // Without a tablet, flags 2 to 4 are off and the dial page is on. That leaves pages 1, 2, 6, 7
    // and 8, hence five dots.
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(window->StepDotCount(), 5);
    EXPECT_EQ(dotsOf(), (QStringList{"380", "405", "430", "455", "480"}));
    window.reset();

    // The same remote under two receivers: one remote, case 5.
    for (CTablet *&t : CGlobalData::TabletArray)
        t = nullptr;
    receiverWith({kRemoteA}, {2, 2, 2, 2, 2, 2});
    receiverWith({kRemoteA}, {3, 3, 3, 3, 3, 3});
    build();
    joinAnswers();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return window->DeviceCase() == 5; }));
    // Case 5 is reached with the first receiver's report. Going on for a moment gives the second
    // one time to arrive, and counting its remote again would turn the case into 4.
    spinFor(100);
    EXPECT_EQ(window->DeviceCase(), 5);
}

TEST_F(WizardTest, TwelveDotsMakeTenAndUnpluggingTheTabletShowsNoDevice)
{
    const uint32_t id = attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    // The number of dots is limited to ten. A second call replaces the earlier dots and does not
    // add to them, so five remain, at the same places as in any other five-step run.
    window->CreateRadioButton(12);
    EXPECT_EQ(window->StepDotCount(), 10);
    window->CreateRadioButton(5);
    EXPECT_EQ(dotsOf(), (QStringList{"380", "405", "430", "455", "480"}));

    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    ASSERT_EQ(window->DeviceCase(), 1);
    detach(id);
    // Unplugging during the setup brings back the page state for no device, case 0, and empties
    // the slot. The freed slot matters for the last step, where the same tablet is plugged in
    // again.
    ASSERT_TRUE(spinUntil([this] { return window->DeviceCase() == 0; }));
    EXPECT_EQ(ui()->DeviceConnectLabel->property("picture").toString(), QStringLiteral("deviceconnect_0.png"));
    EXPECT_TRUE(!ui()->COMPLETE->isHidden());
    EXPECT_TRUE(ui()->SkipButton->isHidden());
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);

    // Plugged in again after the setup started, it is taken.
    attach(guideDevice(0x5204, 0x14, kTablet));
    ASSERT_TRUE(spinUntil([this] { return window->DeviceCase() == 1; }));
}

// The arrows leaf through a series of pictures, for French: French, English, German. Each arrow is
// hidden where the series ends, and for English and Chinese Traditional there is nothing to go on
// to.
TEST_F(WizardTest, KeyboardPagePicturesFollowTheLayoutAndItsSeries)
{
    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    auto picture = [this] { return ui()->imagelabel->property("picture").toString(); };
    EXPECT_EQ(ui()->KeyComWidget->text(), QStringLiteral("English"));
    EXPECT_EQ(picture(), QStringLiteral("English.png"));
    EXPECT_EQ(window->KeyBoardIndex(), 0);
    EXPECT_TRUE(ui()->next_pushButton->isHidden());

    chooseLayout(QStringLiteral("French"));
    EXPECT_EQ(window->KeyBoardIndex(), 3);
    EXPECT_EQ(picture(), QStringLiteral("French.png"));
    ASSERT_TRUE(!ui()->next_pushButton->isHidden());
    QTest::mouseClick(ui()->next_pushButton, Qt::LeftButton);
    EXPECT_EQ(picture(), QStringLiteral("English.png"));
    EXPECT_TRUE(!ui()->pre_pushButton->isHidden());
    QTest::mouseClick(ui()->next_pushButton, Qt::LeftButton);
    EXPECT_EQ(picture(), QStringLiteral("German.png"));
    EXPECT_TRUE(ui()->next_pushButton->isHidden());
    QTest::mouseClick(ui()->pre_pushButton, Qt::LeftButton);
    EXPECT_EQ(picture(), QStringLiteral("English.png"));
    EXPECT_TRUE(!ui()->next_pushButton->isHidden());
    // Leafing changes only the picture. The chosen layout stays French, index 3, although the
    // English drawing is shown.
    EXPECT_EQ(window->KeyBoardIndex(), 3);

    QTest::mouseClick(ui()->TabLearnMoreLabel, Qt::RightButton);
    // Only the left button follows the link.
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(ui()->TabLearnMoreLabel, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("help.test"));
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("67000682029-macos-keyboard-layout-selections")));
    // Without a help host set, no host is asked.
    setWebHosts(false);
    QTest::mouseClick(ui()->TabLearnMoreLabel, Qt::LeftButton);
    // The count is still 1 from the earlier click, so nothing was opened without a host.
    EXPECT_EQ(opened.size(), 1);
    setWebHosts(true);

    chooseLayout(QStringLiteral("Chinese Traditional"));
    EXPECT_EQ(window->KeyBoardIndex(), 2);
    EXPECT_EQ(picture(), QStringLiteral("chinese_zhs.png"));
    EXPECT_TRUE(ui()->next_pushButton->isHidden());
}

// Two displays of 1920 x 1080 side by side make a desktop of 3840 x 1080. Drawn 534 wide, that is
// a scale of 3840 / 534, about 7.19; the height becomes 1080 / 7.19, about 150, and the second
// display begins 1920 / 7.19, about 267, to the right.
TEST_F(WizardTest, TheMappingPageScalesTwoDisplaysAndMapsEveryPen)
{
    useDisplays(2);
    attach(guideDevice(0x5204, 0x14, kTablet));
    attach(guideDevice(0x5201, 0x10, {9, 9, 9, 9, 9, 9}));
    build();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    PreferencesMapping *mapping = ui()->widget_mapping;
    EXPECT_NEAR(mapping->Scale(), 7.19f, 0.005f);
    EXPECT_EQ(mapping->ScaledDesktop().width(), 534);
    EXPECT_EQ(mapping->ScaledDesktop().height(), 150);
    EXPECT_EQ(mapping->ScaledScreen(2).left(), mapping->ScaledDesktop().left() + 267);
    // Without a stored place the active area is drawn on the tablet's pad,
    // inside the picture and clear of its frame.
    const QRect label = mapping->findChild<QLabel *>(QStringLiteral("label_bgtablet"))->geometry();
    const QRect active = mapping->DrawnActiveArea();
    EXPECT_FALSE(active.isEmpty());
    EXPECT_TRUE(label.contains(active));
    // Staying below nine tenths of the picture's width keeps the area off the drawn frame; lying
    // inside the label alone would not show that.
    EXPECT_LT(active.width(), label.width() * 9 / 10);

    // The records are copied under the mutex that guards them, and the comparison happens after it
    // is released. Empty slots and tablets without a record are left out, so the length also tells
    // how many pens were mapped.
    auto records = [] {
        std::vector<std::vector<int>> r;
        QMutexLocker locker(&CGlobalData::XMLMutex);
        for (CTablet *t : CGlobalData::TabletArray) {
            if (t && t->GetTabletXMLData()) {
                const tagTablet_XMLData *d = t->GetTabletXMLData();
                r.push_back({d->SX, d->SY, d->SW, d->SH});
            }
        }
        return r;
    };
    // Button 2 stands for the second display and button 0 for the whole desktop. Both attached
    // tablets must receive the same rectangle, not only the first.
    QTest::mouseClick(window->ScreenGroup()->button(2), Qt::LeftButton);
    EXPECT_EQ(records(), (std::vector<std::vector<int>>{{1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}}));
    QTest::mouseClick(window->ScreenGroup()->button(0), Qt::LeftButton);
    EXPECT_EQ(records(), (std::vector<std::vector<int>>{{0, 0, 3840, 1080}, {0, 0, 3840, 1080}}));
    EXPECT_EQ(window->ScreenGroup()->button(2)->text(), QStringLiteral("Display 2"));
    EXPECT_EQ(window->ScreenGroup()->button(0)->text(), QStringLiteral("All Displays"));
}

TEST_F(WizardTest, WithoutDisplaysTheMappingDrawsNoDesktop)
{
    displays.setLayout({});
    attach(guideDevice(0x5204, 0x14, kTablet, 0, 0));
    build();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    PreferencesMapping *mapping = ui()->widget_mapping;
    // Exactly zero marks that there is no desktop. Whatever uses the scale as a divisor has to
    // check for it first, and grab paints the widget to prove that it does.
    EXPECT_EQ(mapping->Scale(), 0.0f);
    EXPECT_TRUE(mapping->ScaledDesktop().isNull());
    mapping->grab(); // paints without dividing by zero
}

// The run visits pages 1, 2, 3, 4, 5, 7 and 8, one for each of the seven dots. Files are checked
// at two points: the template and the device entry after the keyboard page, and the mapping, the
// apps folder, the flags and the launcher after FINISH.
TEST_F(WizardTest, AGuidedRunFromWelcomeToFinish)
{
    useDisplays(2);
    // The marker sets the French template apart from the others, so the equality checked after the
    // keyboard page can come only from copying this file.
    QFile frenchTemplate(agentResources() + QStringLiteral("/Templates/French.xml"));
    ASSERT_TRUE(frenchTemplate.open(QIODevice::Append));
    frenchTemplate.write("<!-- French -->\n");
    frenchTemplate.close();
    // A launcher must be found at this place for FINISH to start it. The file is marked
    // executable, and the start is read back from the list kept in processes.
    const QString launcher = env->root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS");
    QDir().mkpath(launcher);
    QFile program(launcher + QStringLiteral("/Quillmere"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);

    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    window->show();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    ASSERT_EQ(window->StepDotCount(), 7);
    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    ASSERT_EQ(ui()->stackedWidget->currentIndex(), 2);
    chooseLayout(QStringLiteral("French"));
    ASSERT_EQ(window->KeyBoardIndex(), 3);
    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 3);
    EXPECT_EQ(readFile(userFile(QStringLiteral("Template.xml"))), readFile(agentResources() + QStringLiteral("/Templates/French.xml")));
    // The fresh config.xml already holds the attached tablet's entry, so the device's settings are
    // written into it again after the replacement.
    EXPECT_TRUE(readFile(userFile(QStringLiteral("config.xml"))).contains("<M5c1028bd5204>"));

    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    ASSERT_EQ(ui()->stackedWidget->currentIndex(), 5);
    QTest::mouseClick(window->ScreenGroup()->button(2), Qt::LeftButton);
    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 7); // no remote: no dial page
    QTest::mouseClick(ui()->NextButton, Qt::LeftButton);
    ASSERT_EQ(ui()->stackedWidget->currentIndex(), 8);
    EXPECT_TRUE(ui()->FinishButton->isVisible());
    EXPECT_TRUE(ui()->NextButton->isHidden());
    EXPECT_TRUE(ui()->PreviousButton->isVisible());
    QTest::mouseClick(ui()->FinishButton, Qt::LeftButton);

    // The file is read only after FINISH. The values are those of the second display, 1920 wide
    // and beginning at 1920, as chosen on the mapping page.
    const QByteArray config = readFile(userFile(QStringLiteral("config.xml")));
    EXPECT_TRUE(config.contains("<SX>1920</SX>"));
    EXPECT_TRUE(config.contains("<SW>1920</SW>"));
    EXPECT_TRUE(config.contains("<SH>1080</SH>"));

    // Paths are cut to the part below the folder, so two trees at different places can be
    // compared. QDirIterator promises no order, hence the sort.
    auto listing = [](const QString &folder) {
        QStringList names;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next().mid(folder.size());
        names.sort();
        return names;
    };
    EXPECT_EQ(listing(userFile(QStringLiteral("apps"))), listing(agentResources() + QStringLiteral("/DefaultApps/French")));

    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(
        env->home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
    // The number saved is the combo box index, 3 for French, the same one KeyBoardIndex gave.
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 3);
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts[0].program, launcher + QStringLiteral("/Quillmere"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/support/register/"));
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_FALSE(window->isVisible());
}

// With a device already found, the button beside the arrow moves on to the next page and does not
// detect again. The dots are counted before and after, because a second detection could build them
// twice.
TEST_F(WizardTest, ScanningBesideTheArrowGoesOnOnceDevicesAreFound)
{
    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    window->show();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    ASSERT_EQ(ui()->stackedWidget->currentIndex(), 1);
    ASSERT_TRUE(ui()->SkipButton->isVisible());
    const int dots = window->StepDotCount();
    QTest::mouseClick(ui()->SkipButton, Qt::LeftButton);
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 2);
    EXPECT_EQ(window->StepDotCount(), dots) << "the same steps, not a second set";
}

// Manual setup leads straight to the last page. Where a host is set, the box is shown and already
// ticked, so FINISH opens one page; where none is set, box and text are hidden and nothing opens.
TEST_F(WizardTest, TheFinishOffersRegistrationOnlyWhereAHostIsSet)
{
    struct Case
    {
        bool host;
        bool offered;
        int pagesOpened;
    } const cases[] = {{true, true, 1}, {false, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        setWebHosts(c.host);
        opened.clear();
        const uint32_t id = attach(guideDevice(0x5204, 0x14, kTablet));
        build();
        // isVisible is true only for widgets inside a shown window, so the checks below need this
        // call.
        window->show();
        QTest::mouseClick(ui()->ManualSetupBtn, Qt::LeftButton);
        ASSERT_EQ(ui()->stackedWidget->currentIndex(), 8);
        EXPECT_EQ(ui()->RegistercheckBox->isVisible(), c.offered);
        EXPECT_EQ(ui()->Tab6TextTips1->isVisible(), c.offered);
        EXPECT_EQ(ui()->RegistercheckBox->isChecked(), c.offered);
        QTest::mouseClick(ui()->FinishButton, Qt::LeftButton);
        EXPECT_EQ(opened.size(), c.pagesOpened);
        EXPECT_EQ(window->RegistrationOpened(), c.offered);
        window.reset();
        detach(id);
        spinFor(20);
    }
}

// The press at (300, 20) and the move to (340, 50) are 40 and 30 apart, which takes the window
// from (100, 100) to (140, 130).
TEST_F(WizardTest, TheTopOfTheWindowDragsIt)
{
    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    window->move(100, 100);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    // The move event is made by hand so that it carries the left button as held, which is what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 50), window->mapToGlobal(QPoint(340, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 50));
    EXPECT_EQ(window->pos(), QPoint(140, 130));

    // A press lower down does not drag.
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // Had this press started a drag, the window would now be at (180, 180).
    QMouseEvent lower(QEvent::MouseMove, QPointF(340, 250), window->mapToGlobal(QPoint(340, 250)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &lower);
    EXPECT_EQ(window->pos(), QPoint(140, 130));
}

// A pen display beside an ordinary tablet is enough for the short form. The window opens on page 2
// without any click, FINISH is the only way on, and registration is not ticked.
TEST_F(WizardTest, APenDisplayCutsTheWizardToTheKeyboardPage)
{
    attach(guideDevice(0x520A, 0x30, kTablet));
    attach(guideDevice(0x5204, 0x14, {7, 7, 7, 7, 7, 7}));
    build();
    EXPECT_EQ(ui()->stackedWidget->currentIndex(), 2);
    EXPECT_TRUE(!ui()->FinishButton->isHidden());
    EXPECT_TRUE(ui()->NextButton->isHidden());
    EXPECT_TRUE(ui()->PreviousButton->isHidden());
    EXPECT_FALSE(ui()->RegistercheckBox->isChecked());
}

TEST_F(WizardTest, DialOrientationGoesToEveryRemote)
{
    receiverWith({kRemoteA}, {1, 1, 1, 1, 1, 1});
    build();
    joinAnswers();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return window->DeviceCase() == 5; }));
    QTest::mouseClick(ui()->Tab3radioButton3, Qt::LeftButton);
    EXPECT_EQ(ui()->label_Tab3->property("picture").toString(), QStringLiteral("label_Tab3_2.png"));
    // The lock is taken only after the click and the wait, since holding it earlier could block
    // the wizard while it works on the same records. It is released at the end of the body, before
    // TearDown destroys the window.
    QMutexLocker locker(&CGlobalData::XMLMutex);
    ASSERT_NE(CGlobalData::TabletArray[0], nullptr);
    ASSERT_EQ(CGlobalData::TabletArray[0]->m_pDevicesXMLData->RemoteDataList.size(), 1);
    // The third button stores orientation 2, counted from 0, and the picture's name carries the
    // same number.
    EXPECT_EQ(CGlobalData::TabletArray[0]->m_pDevicesXMLData->RemoteDataList[0]->nOrientation, 2);
}

// With nothing attached the constructor itself completes the run. The flags are written as after
// FINISH, with KeyBoard 0 for the English default, and no web page is opened.
TEST_F(WizardTest, WithoutDevicesTheConstructionFinishesTheFirstRun)
{
    build();
    EXPECT_TRUE(window->FinishedAtStart());
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(
        env->home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

// Six devices meet kGuideSlots places. All are taken, and each object still carries the index of
// its own slot, so the surplus device has neither overwritten an entry nor shifted one.
TEST_F(WizardTest, ASixthInterfaceFindsNoSlotAndDisplacesNone)
{
    for (uint8_t i = 1; i <= 6; ++i)
        attach(guideDevice(0x5201, 0x10, {i, i, i, i, i, i}));
    build();
    std::vector<CTablet *> taken(std::begin(CGlobalData::TabletArray), std::end(CGlobalData::TabletArray));
    EXPECT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
    for (int slot = 0; slot < kGuideSlots; ++slot)
        EXPECT_EQ(CGlobalData::TabletArray[slot]->m_nDeviceIndex, slot);
}

TEST_F(WizardTest, AnArrivalForAnOpenInterfaceMakesNoSecondObject)
{
    attach(guideDevice(0x5204, 0x14, kTablet));
    // The window is made directly, because build would process events and let the first report
    // through. Here the click opens the tablet first, and the late report must recognise it and
    // leave slot 1 empty.
    window = std::make_unique<MainWindow>();
    // GUIDED SETUP before the watcher's first report of the tablet arrived.
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    spinFor(50);
    EXPECT_NE(CGlobalData::TabletArray[0], nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[1], nullptr);
}

TEST_F(WizardTest, AQueuedRemoteConnectIsTakenWithoutItsRecord)
{
    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    QTest::mouseClick(ui()->GuidSetupBtn, Qt::LeftButton);
    // The record a queued signal carries may be freed before it arrives.
    QMetaObject::invokeMethod(window.get(), "onRemoteDeviceConnect", Qt::QueuedConnection, Q_ARG(int, 0),
                              Q_ARG(short, 0x80), Q_ARG(quill::guide::REMOTEXMLDATA *, reinterpret_cast<REMOTEXMLDATA *>(0x10)));
    spinFor(50);
    EXPECT_EQ(window->DeviceCase(), 1);
}

// Each layout has a drawing of its own, and the captions of the tablet-button
// page stand level with the buttons they name in the picture.
TEST_F(WizardTest, LayoutDrawingsDifferAndButtonCaptionsMeetTheirKeys)
{
    // Every drawing is compared with all those loaded before it, which covers each pair once: 55
    // for the eleven layouts.
    const QStringList layouts = {QStringLiteral("English"), QStringLiteral("chinese_zh"), QStringLiteral("chinese_zhs"),
                                 QStringLiteral("French"),  QStringLiteral("German"),     QStringLiteral("Italian"),
                                 QStringLiteral("Japanese"), QStringLiteral("korean"),    QStringLiteral("polish"),
                                 QStringLiteral("Russian"), QStringLiteral("Spanish")};
    QVector<QImage> drawings;
    for (const QString &name : layouts) {
        drawings << QImage(QStringLiteral(":/image/Res/%1.png").arg(name));
        ASSERT_FALSE(drawings.last().isNull()) << name.toStdString();
        for (int other = 0; other + 1 < drawings.size(); ++other)
            EXPECT_NE(drawings[other], drawings.last()) << layouts[other].toStdString() << " " << name.toStdString();
    }

    attach(guideDevice(0x5204, 0x14, kTablet));
    build();
    QLabel *picture = ui()->label_Tab1;
    const QPixmap shown = picture->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    const QImage image = shown.toImage();
    // The label centres its pixmap, so half of the spare width and height is the offset between
    // label and image coordinates.
    const QPoint drawnAt((picture->width() - image.width()) / 2, (picture->height() - image.height()) / 2);
    for (QLabel *caption : {ui()->SwitchDisplaylabel1, ui()->SwitchDisplaylabel2, ui()->SwitchDisplaylabel3}) {
        SCOPED_TRACE(caption->objectName().toStdString());
        // The caption's centre is carried over into the picture's own pixels. mapFrom needs a
        // widget that is an ancestor of the picture, so the captions' parent has to be one.
        const QPoint centre = picture->mapFrom(caption->parentWidget(), caption->geometry().center()) - drawnAt;
        ASSERT_TRUE(image.rect().contains(QPoint(55, centre.y())));
        // The buttons are the picture's yellow keys, in its column 40..70.
        const QColor key = image.pixelColor(55, centre.y());
        EXPECT_GT(key.red(), 200);
        EXPECT_GT(key.green(), 180);
        EXPECT_LT(key.blue(), 80);
        // The caption ends before the keys begin.
        EXPECT_LT(picture->mapFrom(caption->parentWidget(), caption->geometry().topRight()).x() - drawnAt.x(), 40);
    }
}
