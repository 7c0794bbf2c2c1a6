// The menu combo box: its own pop-up, what it offers and ticks, and what it
// reports when an entry is picked.

#include "agent/widgets/MenuCombox.h"

#include "WidgetFixture.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Gives each test a fresh combo box inside a visible window and helpers to open its pop-up. The
// box is a child of the window, which deletes it, so the raw pointer needs no clean-up.
struct Box : ::testing::Test
{
    void SetUp() override
    {
        window.setGeometry(100, 100, 500, 300);
        box = new MenuCombox(&window);
        box->setGeometry(20, 20, 150, 30);
        window.show();
    }

    // An empty title means that setTitleText is not called at all.
    void fill(const QStringList &entries, const QString &title = QString())
    {
        for (const QString &e : entries)
            box->addMenuItem(e);
        if (!title.isEmpty())
            box->setTitleText(title);
    }

    // Presses the box and hands its open pop-up to `inMenu`; a pop-up left
    // open is dismissed.
    void withPopup(const std::function<void(QMenu *)> &inMenu)
    {
        bool opened = false;
        // Queued before the press, because the press is expected to return only once the pop-up
        // has closed; the timer fires inside the pop-up's event loop. It captures locals by
        // reference, so it must run before this function returns.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            inMenu(menu);
            // A pick has usually closed the menu already. If it is still open it must be closed
            // here, or the press would not return.
            if (menu->isVisible())
                menu->close();
        });
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_TRUE(opened) << "no pop-up opened";
    }

    static QStringList offered(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    }

    static QStringList ticked(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : menu->actions()) {
            if (a->isChecked())
                texts << a->text();
        }
        return texts;
    }

    // The position counts the menu's own actions, not the box's entries; the two differ once
    // entries have been skipped.
    static void pick(QMenu *menu, int position)
    {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions()[position]).center());
    }

    QWidget window;
    MenuCombox *box = nullptr;
};

} // namespace

TEST_F(Box, ATitleShowsClosedAndAPickIsReportedOnceAfterActivated)
{
    fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("T"));
    // The title shows as current text although it is no entry: the pop-up below does not offer it,
    // and nothing is ticked.
    EXPECT_EQ(box->currentText(), QStringLiteral("T"));

    // Both signals write into one list, which is how their relative order can be checked; two
    // separate spies would give just the counts.
    std::vector<std::string> order;
    QObject::connect(box, qOverload<int>(&QComboBox::activated), [&](int i) { order.push_back("activated " + std::to_string(i)); });
    QObject::connect(box, &MenuCombox::MenuComboxActiveItem, [&](int i) { order.push_back("item " + std::to_string(i)); });

    withPopup([&](QMenu *menu) {
        EXPECT_EQ(offered(menu), (QStringList{"A", "B", "C"}));
        EXPECT_TRUE(ticked(menu).isEmpty());
        pick(menu, 1);
    });
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"activated 1", "item 1"}));

    withPopup([&](QMenu *menu) { EXPECT_EQ(ticked(menu), QStringList{"B"}); });
    EXPECT_EQ(order.size(), 2u) << "a dismissed pop-up reports nothing";
}

TEST_F(Box, OffersTheFirstTenEntriesAndSkipsEmptyOnes)
{
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("Entry %1").arg(i);
    fill(twelve);
    // The box holds all twelve entries, but the pop-up stops after the tenth.
    withPopup([&](QMenu *menu) { EXPECT_EQ(offered(menu), twelve.mid(0, 10)); });

    QSignalSpy items(box, &MenuCombox::MenuComboxActiveItem);
    // Setting by index is not bound by the pop-up's limit: 11 is valid for twelve entries and is
    // reported, while -1 and 12 lie just outside 0..11 and add no report.
    box->setCurIndex(11);
    EXPECT_EQ(box->currentText(), QStringLiteral("Entry 12"));
    box->setCurIndex(-1);
    box->setCurIndex(12);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items[0][0].toInt(), 11);

    box->ClearMenuItem();
    fill({QStringLiteral("A"), QString(), QStringLiteral("C")});
    QSignalSpy picked(box, &MenuCombox::MenuComboxActiveItem);
    withPopup([&](QMenu *menu) {
        EXPECT_EQ(offered(menu), (QStringList{"A", "C"}));
        // The empty entry leaves a gap: menu position 1 is "C", whose index in the box is 2, and
        // that index is what must be reported.
        pick(menu, 1);
    });
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toInt(), 2);
}

TEST_F(Box, TwoEntriesWithOneTextEachReportTheirOwnPosition)
{
    fill({QStringLiteral("Display"), QStringLiteral("Display")});
    QSignalSpy picked(box, &MenuCombox::MenuComboxActiveItem);
    // Looking the picked text up in the box would find the first "Display" and report 0, so the
    // position has to be tied to the action itself.
    withPopup([&](QMenu *menu) { pick(menu, 1); });
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toInt(), 1);
    EXPECT_EQ(box->currentIndex(), 1);
}

TEST_F(Box, OpensBelowTheBoxAtItsOffsetAndAtLeastAsWideAsIt)
{
    fill({QStringLiteral("All Displays"), QStringLiteral("Display 1")});
    box->setMenuCoordinateOffset(20, 0);
    withPopup([&](QMenu *menu) {
        EXPECT_EQ(menu->pos(), box->mapToGlobal(QPoint(20, box->height())));
        // The box is 150 wide, yet the menu is at least 200, so there is a lower bound apart from
        // the box's width. For the 300-pixel box below, the box's width takes over.
        EXPECT_GE(menu->width(), 200);
    });

    box->resize(300, 30);
    withPopup([&](QMenu *menu) { EXPECT_GE(menu->width(), 300); });
}

TEST(MenuComboBoxList, AFullTableRefusesFurtherEntries)
{
    MenuComboBoxList list;
    // Asks for five entries more than the table holds; the surplus calls must return without
    // adding an action.
    for (int i = 0; i < MenuComboBoxList::kTableSize + 5; ++i)
        list.CreateActionToMenu(static_cast<short>(i), QStringLiteral("E%1").arg(i));
    EXPECT_EQ(list.menu()->actions().size(), MenuComboBoxList::kTableSize);
    EXPECT_EQ(list.menu()->objectName(), QStringLiteral("MenuComboBoxList"));
}
