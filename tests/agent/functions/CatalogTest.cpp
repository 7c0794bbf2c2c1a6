// The function catalog: which entries each mode creates, the names it gives,
// the entry it ticks and what a pick reports.

#include "agent/functions/KeyMenuListView.h"
#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quill::test {
namespace {

struct Created
{
    int mode;
    bool penDisplay;
    short id;
    bool created;
};

class CatalogModes : public ::testing::TestWithParam<Created>
{
};

TEST_P(CatalogModes, CreatesTheEntriesOfItsMode)
{
    FunctionTexts texts;
    const Created c = GetParam();
    KeyMenuListView view;
    view.SetIsTskFlag(c.penDisplay);
    view.CreateMenuList(c.mode);
    EXPECT_EQ(view.actionOf(c.id) != nullptr, c.created)
        << "mode " << c.mode << " flag " << c.penDisplay << " id " << c.id;
}

INSTANTIATE_TEST_SUITE_P(
    ModeById, CatalogModes,
    ::testing::Values(
        // 409: always in 0, 4, 8; with the flag in 1, 2, 5; never in 3, 6, 7.
        Created{0, false, 409, true}, Created{4, false, 409, true}, Created{8, false, 409, true},
        Created{1, false, 409, false}, Created{1, true, 409, true}, Created{2, true, 409, true},
        Created{5, false, 409, false}, Created{5, true, 409, true}, Created{3, true, 409, false},
        Created{6, true, 409, false}, Created{7, true, 409, false},
        // 412 and 413: as 409, and also in mode 6 with the flag.
        Created{0, false, 412, true}, Created{2, false, 412, false}, Created{2, true, 412, true},
        Created{6, false, 412, false}, Created{6, true, 412, true}, Created{6, true, 413, true},
        Created{3, true, 413, false}, Created{8, false, 413, true}, Created{7, true, 413, false},
        // Undo and redo only for the eraser end.
        Created{5, false, 515, true}, Created{5, false, 516, true}, Created{0, false, 515, false},
        Created{4, false, 516, false}, Created{6, false, 515, false},
        // Pan and scroll everywhere but 5, 6, 7.
        Created{0, false, 517, true}, Created{8, false, 517, true}, Created{5, false, 517, false},
        Created{6, false, 517, false}, Created{7, false, 517, false},
        // The voice assistant everywhere but 5.
        Created{7, false, 607, true}, Created{6, false, 607, true}, Created{5, false, 607, false},
        // The dongle slots: no tablet, no mouse clicks, no navigation.
        Created{7, false, 401, false}, Created{7, false, 101, false}, Created{7, false, 501, false},
        Created{7, false, 601, true}, Created{7, false, 10, true},
        // The radial menu has no mouse clicks.
        Created{6, false, 101, false}, Created{3, false, 105, true}));

TEST(Catalog, ModeSevenShowsAnEmptyNavigationMenu)
{
    FunctionTexts texts;
    KeyMenuListView view;
    view.CreateMenuList(7);
    QStringList titles;
    QMenu *navigation = nullptr;
    for (QAction *action : view.menu()->actions())
        if (QMenu *sub = action->menu()) {
            titles << sub->title();
            if (sub->title() == QLatin1String("Function 5"))
                navigation = sub;
        }
    EXPECT_EQ(titles.size(), 2); // navigation and applications
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->actions().isEmpty());
}

TEST(Catalog, RootMenuOrderPutsMouseClicksAfterApplicationsForTabletKeys)
{
    LanguageFile language; // without texts the Mouse Clicks title is the fallback
    for (int mode : {0, 3}) {
        KeyMenuListView view;
        view.CreateMenuList(mode);
        const QList<QAction *> actions = view.menu()->actions();
        int mouse = -1;
        for (int i = 0; i < actions.size(); ++i)
            if (actions[i]->menu() && actions[i]->menu()->title() == QLatin1String("Mouse Clicks"))
                mouse = i;
        EXPECT_EQ(mouse, mode == 0 ? 0 : 5) << "mode " << mode;
    }
}

TEST(Catalog, ActionStringsAndTheTickedEntry)
{
    FunctionTexts texts;
    KeyMenuListView full;
    full.CreateMenuList(0);
    EXPECT_EQ(full.GetActionString(402), QStringLiteral("Function 402"));
    KeyMenuListView dongle;
    dongle.CreateMenuList(7);
    EXPECT_TRUE(dongle.GetActionString(402).isEmpty());

    KeyMenuListView thin;
    thin.CreateMenuList(2);
    thin.CheckSelected(409); // not created without the flag: the key stroke is ticked
    EXPECT_TRUE(thin.actionOf(2)->isChecked());

    KeyMenuListView pen;
    pen.CreateMenuList(1);
    pen.CheckSelected(103);
    EXPECT_TRUE(pen.actionOf(103)->isChecked());
    EXPECT_FALSE(pen.actionOf(2)->isChecked());
}

TEST(Catalog, APickReportsItsOwnEntry)
{
    FunctionTexts texts;
    KeyMenuListView view;
    view.CreateMenuList(1);
    QSignalSpy spy(&view, &KeyMenuListView::MenuSelected);
    // As the root menu reports a click, also one made in a submenu.
    emit view.menu()->triggered(view.actionOf(3));
    emit view.menu()->triggered(view.actionOf(601));
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toString(), view.GetActionString(3));
    EXPECT_EQ(spy[0][1].value<short>(), 3);
    EXPECT_EQ(spy[0][2].value<short>(), 3);
    EXPECT_EQ(spy[1][1].value<short>(), 6);
    EXPECT_EQ(spy[1][2].value<short>(), 601);
}

TEST(Catalog, WithoutTextsEveryPickStillAssignsItsFunction)
{
    LanguageFile language;
    KeyMenuListView view;
    view.CreateMenuList(0);
    EXPECT_TRUE(view.GetActionString(102).isEmpty());
    QSignalSpy spy(&view, &KeyMenuListView::MenuSelected);
    emit view.menu()->triggered(view.actionOf(102));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].value<short>(), 1);
    EXPECT_EQ(spy[0][2].value<short>(), 102);

    // The other titles stay empty without texts.
    int empty = 0;
    for (QAction *action : view.menu()->actions())
        if (action->menu() && action->menu()->title().isEmpty())
            ++empty;
    EXPECT_EQ(empty, 3);
}

} // namespace
} // namespace quill::test
