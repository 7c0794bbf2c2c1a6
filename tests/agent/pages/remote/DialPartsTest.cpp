// The dial modes' small parts: the two pop-up menus, the order strip, the
// ring preview, and the plain functions behind the page's glow and sort.

#include "DialFixture.h"

#include "agent/pages/remote/DialPopupMenus.h"
#include "agent/pages/remote/RemoteRingWidget.h"
#include "agent/pages/remote/SequenceModeWidget.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quill::test {
namespace {

// Checks the dial parts that work without the page: menus that report a chosen entry by signal,
// widgets that lay out or paint a state handed to them, and free functions over a style string or
// a profile. Each test builds its own objects and reads the result back through accessors, child
// labels or painted pixels. Places count from 1 to 4, and a profile's orderid holds the place of a
// mode, not the mode at a place.
TEST(DialMenus, EnglishEntriesInOrder)
{
    LanguageFile none;
    ZoomComboList functions;
    // An entry's number is not its position: Zoom stands first here but is number 2 in the calls
    // to the dialog.
    EXPECT_EQ(functions.shownTexts(), (QStringList{"Zoom", "Scroll", "Rotate", "Keystroke...", "Disable", QString(),
                                                   "Reset to Default"}));
    EXPECT_EQ(functions.menu()->objectName(), QStringLiteral("ZoomComboListMenu"));
    EXPECT_EQ(functions.menu()->minimumWidth(), 232);

    QSignalSpy chosen(&functions, &DialPopupMenu::MenuSelected);
    functions.actionFor(4)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("Keystroke..."));
    EXPECT_EQ(chosen[0][1].toInt(), 4);

    DialClickSeqSettiOptionMenuList enabled(QStringLiteral("Mode 2"));
    enabled.SetCurrerntTabState(true);
    const QStringList texts = enabled.shownTexts();
    EXPECT_EQ(texts.value(0), QStringLiteral("Rename \"Mode 2\""));
    EXPECT_TRUE(texts.contains(QStringLiteral("Disable")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Enable")));
    EXPECT_EQ(enabled.menu()->objectName(), QStringLiteral("RemoteCustomizeMenu"));

    DialClickSeqSettiOptionMenuList disabled(QStringLiteral("Mode 3"));
    disabled.SetCurrerntTabState(false);
    EXPECT_TRUE(disabled.shownTexts().contains(QStringLiteral("Enable")));
    EXPECT_FALSE(disabled.shownTexts().contains(QStringLiteral("Disable")));
}

TEST(DialMenus, TheTriggeredEntryIsReportedEvenWhenTextsRepeat)
{
    LanguageFile none;
    // A translation that gives two entries one text.
    DialClickSeqSettiOptionMenuList options(QStringLiteral("X"));
    // Entry 5 now shares its text with the Disable entry, so a search by text could report the
    // wrong one; the number has to come from the triggered action.
    options.actionFor(5)->setText(QStringLiteral("Disable"));
    QSignalSpy chosen(&options, &DialPopupMenu::MenuSelected);
    options.actionFor(5)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][1].toInt(), 5);
}

TEST(OrderStrip, TakesOnlyASequenceOfFourPlaces)
{
    SequenceModeWidget strip;
    const int swapped[] = {2, 1, 4, 3};
    strip.InitSequenceMode(swapped);
    // Places are 40 pixels apart from x = 32: label 1 in place 2 is at 32 + 40 = 72, and label 3
    // in place 4 at 32 + 3 * 40 = 152.
    EXPECT_EQ(strip.findChild<QLabel *>(QStringLiteral("ClickSeqSetDialModeLabel1"))->x(), 72);
    EXPECT_EQ(strip.findChild<QLabel *>(QStringLiteral("ClickSeqSetDialModeLabel2"))->x(), 32);
    EXPECT_EQ(strip.findChild<QLabel *>(QStringLiteral("ClickSeqSetDialModeLabel3"))->x(), 152);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(strip.GetModeSequence(n), swapped[n]);
    EXPECT_EQ(strip.GetModeSequence(9), 3);

    // A repeated place, a 0 and a 5 are refused, and the strip then has the order 1 to 4. A new
    // strip for each case keeps an earlier order from showing through.
    for (const auto &bad : {std::array<int, 4>{1, 1, 2, 3}, {0, 1, 2, 3}, {5, 1, 2, 3}}) {
        SequenceModeWidget fresh;
        fresh.InitSequenceMode(bad.data());
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(fresh.GetModeSequence(n), n + 1);
    }
}

TEST(RingPreview, HaloIsAFifthOfTheRingAndTheSizeStaysUntilTheNextColour)
{
    RemoteRingWidget ring;
    ring.resize(144, 144);
    ring.SetCircleColor(QColor(255, 194, 0, 168));
    // A fifth of 168 is 33.6, and the fraction is dropped. The ring size, 144 - 4 = 140, is set
    // along with the colour, so a resize alone leaves it.
    EXPECT_EQ(ring.haloColour(), QColor(255, 194, 0, 33));
    EXPECT_EQ(ring.ringSize(), 140);
    ring.resize(100, 100);
    EXPECT_EQ(ring.ringSize(), 140);

    ring.SetCircleColor(QColor(255, 194, 0, 0));
    QImage image(ring.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without render flags the widget's background is not drawn and cannot add opaque pixels. The
    // image is filled beforehand because a new QImage has undefined pixels.
    ring.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // the ring alone
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(DialGlow, ThickerRingAndShadowOnTheShownOrientationsCircle)
{
    const QString style = QStringLiteral("border:2px solid #FFC200;");
    for (int orientation = 0; orientation < 4; ++orientation) {
        const dialmodes::Glow glow = dialmodes::glowFor(style, orientation);
        EXPECT_EQ(glow.circle, orientation);
        EXPECT_EQ(glow.style, QStringLiteral("border:4px solid #FFC200;"));
        EXPECT_EQ(glow.colour, QColor(0xFF, 0xC2, 0x00));
        EXPECT_EQ(glow.blur, orientation % 2 ? 20 : 30);
    }
    EXPECT_EQ(dialmodes::glowFor(style, 4).circle, -1);
}

TEST(DialOrder, SwapsTheModesOfTwoPlaces)
{
    struct Case
    {
        int16_t in[4];
        int place;
        bool down;
        int16_t out[4];
        bool moved;
    };
    // In the third case place 2 belongs to mode 4 and place 1 to mode 2, so moving place 2 up
    // exchanges their values: {3, 1, 4, 2} becomes {3, 2, 4, 1}. The last place cannot go down,
    // and an order in which no mode has place 2 is left as it was.
    const Case cases[] = {
        {{1, 2, 3, 4}, 1, true, {2, 1, 3, 4}, true},
        {{1, 2, 3, 4}, 4, false, {1, 2, 4, 3}, true},
        {{3, 1, 4, 2}, 2, false, {3, 2, 4, 1}, true},
        {{1, 2, 3, 4}, 4, true, {1, 2, 3, 4}, false},
        {{1, 1, 3, 4}, 2, false, {1, 1, 3, 4}, false},
    };
    for (const Case &c : cases) {
        tagRemoteAppConfigNode profile;
        for (int i = 0; i < 4; ++i)
            profile.Rings[i].orderid = c.in[i];
        profile.wid = 3;
        EXPECT_EQ(dialmodes::moveInSequence(profile, c.place, c.down), c.moved) << c.place;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(profile.Rings[i].orderid, c.out[i]) << c.place << " mode " << i + 1;
        EXPECT_EQ(profile.wid, 3);
    }
}

TEST(DialModes, TakingBackKeepsWhatTheRemoteChanged)
{
    auto profile = sampleProfile();
    auto copy = sampleProfile();
    copy->Rings[2].color = 7;
    copy->wid = 4;
    copy->CurSet = 2;
    profile->wid = 2;
    profile->CurSet = 1;
    // The modes go from the second argument to the first. wid and CurSet differ between the two,
    // so overwriting either would show.
    dialmodes::takeBackModes(*profile, *copy);
    EXPECT_EQ(profile->Rings[2].color, 7);
    EXPECT_EQ(profile->wid, 2);
    EXPECT_EQ(profile->CurSet, 1);
}

TEST(DialModes, NamesAndDataAreCutAtACharacterBoundary)
{
    tagRingNode ring;
    dialmodes::putName(ring, QString(200, QChar(0x00E9))); // 400 bytes of two-byte characters
    // 127 characters take 254 bytes and a 128th would end at 256; a cut at byte 255 would leave
    // half of it, which is not valid UTF-8.
    EXPECT_EQ(dialmodes::nameOf(ring), QString(127, QChar(0x00E9)));
    dialmodes::putData(ring, QString(3000, QLatin1Char('x')));
    EXPECT_EQ(dialmodes::dataOf(ring).size(), 2559);
}

} // namespace
} // namespace quill::test
