// The mapping page with a pen tablet on test displays: what each choice
// writes, sends and saves, and what the page shows for a stored mapping.

#include "MappingFixture.h"

#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/ScreenSettingDialog.h"
#include "agent/pages/display/ScreenSettingWidget.h"
#include "agent/store/DialogPos.h"
#include "quillmere_display_autogen/include/ui_PreferencesMapping.h"

#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Checks the mapping page against a recording driver. Each test stores a mapping in the tablet's
// record, hands the tablet to the page with InitTablet, and then compares four places: the combo
// boxes, the record, the commands sent and the saved values. The stored kind is also the row of
// the screen box: 0 is All Displays, 1 up to the number of screens is one screen, and the row
// after the last screen is a portion. The base fixture is set up before the page and torn down
// after it, so the tablet and driver outlive the page that uses them.
class MappingPage : public MappingTest
{
protected:
    void SetUp() override
    {
        MappingTest::SetUp();
        page = std::make_unique<PreferencesMapping>();
        page->resize(810, 370);
    }
    void TearDown() override
    {
        page.reset();
        MappingTest::TearDown();
    }
    int shownScreen() const { return page->form()->comb_screen->currentIndex(); }

    std::unique_ptr<PreferencesMapping> page;
};

} // namespace

TEST_F(MappingPage, ShowingTheTabletSendsItsWholeRecord)
{
    setMapping(2, QRect(1920, 0, 1920, 1080));
    page->InitTablet(tablet.get(), false);
    EXPECT_EQ(driver.commandsOf("tbF ").size(), 1);
    // With two screens, kind 2 selects row 2. The four rows are All Displays, the two screens and
    // the portion.
    EXPECT_EQ(shownScreen(), 2);
    EXPECT_EQ(page->form()->comb_screen->count(), 4);
    EXPECT_EQ(page->form()->comb_screen->itemText(2), QStringLiteral("Display2(1920,0,1920,1080)"));
    EXPECT_EQ(config().ScreenId, 2);
    const tagTabletConfig sent = lastRecord("tbFF");
    EXPECT_EQ(QRect(sent.SX, sent.SY, sent.SW, sent.SH), QRect(1920, 0, 1920, 1080));
    // The kind travels as an offset from 48, so display 2 goes out as 50, and the portion further
    // down as 51.
    EXPECT_TRUE(mouseCommands().contains(qMakePair(48 + 2, 1)));

    // Nothing without a list of units or a record.
    clearSent();
    CTablet bare;
    page->InitTablet(&bare, false);
    EXPECT_TRUE(driver.commands().isEmpty());
}

TEST_F(MappingPage, ScreenProportionsFollowTheMappedScreen)
{
    page->InitTablet(tablet.get(), false);
    page->form()->comb_tablet->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the slot has to be called by hand.
    page->on_comb_tablet_activated(2);
    page->SetComboxScreenSelect(1);
    // The full width of 100 needs a height of 100 * 1080 / 1920 = 56.25, kept as 56. The 4 units
    // left of the tablet's 60 are split, so the area starts at 2.
    EXPECT_EQ(workArea(), QRectF(0, 2, 100, 56));
    EXPECT_EQ(page->GetCurTabeletSettingIndex(), 2);
    const tagTabletConfig sent = lastRecord("tbFH");
    EXPECT_EQ(QRectF(sent.TX, sent.TY, sent.TW, sent.TH), QRectF(0, 2, 100, 56));
    page->SetComboxScreenSelect(0);
    // Both displays together are 3840 x 1080, which gives 100 * 1080 / 3840 = 28 after rounding
    // down, and a top of (60 - 28) / 2 = 16.
    EXPECT_EQ(workArea(), QRectF(0, 16, 100, 28));
    EXPECT_EQ(mapping(), QRect(0, 0, 3840, 1080));
    EXPECT_EQ(config().ScreenId, 0);

    // The combo boxes reach their slots by name, as a user's choice does.
    emit page->form()->comb_screen->activated(2);
    EXPECT_EQ(mapping(), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(workArea(), QRectF(0, 2, 100, 56));
    emit page->form()->comb_tablet->activated(0);
    EXPECT_EQ(workArea(), QRectF(0, 0, 100, 60));

    page->ResetAllSet();
    EXPECT_EQ(workArea(), QRectF(0, 0, 100, 60));
    EXPECT_EQ(page->GetCurTabeletSettingIndex(), 0);
    // Saved: config.xml and the last mapping for two screens.
    EXPECT_EQ(dialogpos::ReadInt(QString::fromLatin1(kKey), QStringLiteral("2DeskScreenW")), 3840);
}

TEST_F(MappingPage, StoredMappingsShowAsWhatTheyAre)
{
    struct Case
    {
        const char *name;
        QList<QRect> screens;
        int kind;
        QRect area;
        // The row shown and the kind left in the record. They agree in these cases, but a stored
        // kind may change on the way, as when a portion too small to draw goes from 3 to 0.
        int shown, kindAfter;
        QRect areaAfter;
    };
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // With one screen, the areas of screen 1 and of All Displays are equal, so only the kind tells
    // them apart. With two screens, kind 3 can no longer mean a screen and is read as the portion.
    // In the last case the area would end at 1900 + 1920 = 3820, far beyond screen 1, so the
    // screen's own area replaces it.
    const Case cases[] = {
        {"one screen: kind 0 with screen 1's area stays All Displays", {QRect(0, 0, 1920, 1080)}, 0,
         QRect(0, 0, 1920, 1080), 0, 0, QRect(0, 0, 1920, 1080)},
        {"kind 3 after screen 3 left: a portion", two, 3, QRect(100, 100, 1000, 800), 3, 3, QRect(100, 100, 1000, 800)},
        {"a portion drawn under 50 pixels wide: All Displays", two, 3, QRect(100, 100, 500, 800), 0, 0,
         QRect(0, 0, 3840, 1080)},
        {"an empty mapping: All Displays", two, 0, QRect(0, 0, 0, 0), 0, 0, QRect(0, 0, 3840, 1080)},
        {"an area off its screen takes the screen", two, 1, QRect(1900, 0, 1920, 1080), 1, 1, QRect(0, 0, 1920, 1080)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screens and the record must be in place before InitTablet, which checks the mapping
        // against them and corrects the record.
        useScreens(c.screens);
        setMapping(c.kind, c.area);
        page->InitTablet(tablet.get(), false);
        EXPECT_EQ(shownScreen(), c.shown);
        EXPECT_EQ(config().ScreenId, c.kindAfter);
        EXPECT_EQ(mapping(), c.areaAfter);
    }
}

TEST_F(MappingPage, AGarbledLastMappingFallsBackToAllDisplays)
{
    ASSERT_TRUE(dialogpos::Write(QString::fromLatin1(kKey), {{QStringLiteral("2DeskScreenX"), QStringLiteral("left")},
                                                             {QStringLiteral("2DeskScreenY"), QStringLiteral("top")},
                                                             {QStringLiteral("2DeskScreenW"), QStringLiteral("1e99")},
                                                             {QStringLiteral("2DeskScreenH"), QStringLiteral("tall")},
                                                             {QStringLiteral("2DeskScreenN"), QStringLiteral("two")}}));
    // A valid mapping goes in first, so the zeros below can only come from loading the garbled
    // values.
    setMapping(2, QRect(1920, 0, 1920, 1080));
    tablet->LoadLastScreemMapping(QString::fromLatin1(kKey));
    // Unreadable numbers load as 0, and so does 1e99, which no int can hold. InitTablet then
    // treats the empty area as All Displays.
    EXPECT_EQ(mapping(), QRect(0, 0, 0, 0));
    page->InitTablet(tablet.get(), false);
    EXPECT_EQ(shownScreen(), 0);
    EXPECT_EQ(mapping(), QRect(0, 0, 3840, 1080));
}

TEST_F(MappingPage, ACancelledPortionChangesAndSendsNothing)
{
    setMapping(1, QRect(0, 0, 1920, 1080));
    page->InitTablet(tablet.get(), false);
    page->form()->comb_tablet->setCurrentIndex(2);
    page->on_comb_tablet_activated(2);
    clearSent();
    // The choice returns only after its dialog is finished, so the test cannot close it
    // afterwards. The zero timer runs once the dialog processes events, and with the dialog as its
    // context it is dropped if the dialog goes first.
    QObject::connect(page.get(), &PreferencesMapping::editorOpened, page.get(),
                     [](QWidget *dialog) { QTimer::singleShot(0, dialog, [dialog] { dialog->close(); }); });
    page->form()->comb_screen->setCurrentIndex(3);
    page->on_comb_screen_activated(3);
    EXPECT_EQ(mapping(), QRect(0, 0, 1920, 1080));
    // The box had already moved to row 3, so cancelling has to put it back to the stored mapping's
    // row.
    EXPECT_EQ(shownScreen(), 1);
    EXPECT_TRUE(driver.commands().isEmpty());
    EXPECT_TRUE(mouseCommands().isEmpty());

    // Accepted with a typed portion: written, sent with its kind, saved.
    QObject::disconnect(page.get(), &PreferencesMapping::editorOpened, nullptr, nullptr);
    QObject::connect(page.get(), &PreferencesMapping::editorOpened, page.get(), [](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            auto *editor = static_cast<ScreenSettingDialog *>(dialog);
            editor->findChild<ScreenSettingWidget *>()->SetScreenValue(2000, 100, 800, 600);
            editor->accept();
        });
    });
    page->on_comb_screen_activated(3);
    EXPECT_EQ(mapping(), QRect(2000, 100, 800, 600));
    EXPECT_EQ(config().ScreenId, 3);
    EXPECT_TRUE(mouseCommands().contains(qMakePair(48 + 3, 1)));
    // The proportions follow the new area: 800 x 600 on a 100 x 60 tablet.
    EXPECT_EQ(workArea(), QRectF(10, 0, 80, 60));
    EXPECT_EQ(dialogpos::ReadInt(QString::fromLatin1(kKey), QStringLiteral("2DeskScreenN")), 3);
}
