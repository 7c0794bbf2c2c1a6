// The key pickers: the lines of each kind of assignment, the menu that opens
// above or below, the queued choice and the dialogs it opens, the pairing
// slot, disabled boxes and the line-break symbol.

#include "AssignmentFixture.h"

#include "agent/functions/pickers/KeyCombox.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/widgets/TextWidgets.h"

#include <QCheckBox>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace quill::test {
namespace {

template <typename Box>
QString line(Box &box, const char *name)
{
    // The "template" keyword is needed because the type of the box depends on the template
    // parameter; without it the "<" would be read as a comparison.
    return box.template findChild<FixLengTextLabel *>(QString::fromLatin1(name))->text();
}

// One row for the two picker tests below: the assignment handed to the box, then the texts
// expected in its first and second label.
struct Shown
{
    short id;
    const char *data;
    const char *first;
    const char *second;
};

TEST(KeyPicker, ShowsEachKindOfAssignment)
{
    FunctionTexts texts;
    // A stored name wins; without one the keys stand in, cut to 15 characters in the first label
    // and whole in the second. "Shift+Ctrl+abcdef" has 17 and loses "ef", while "Ctrl+Alt+Z" has
    // 10 and stays. Option becomes Alt only as a whole part, so "Optionz" is left alone. For
    // modifiers the numbers are turned into names, 10+2+1 giving Ctrl, Alt and Shift, but only
    // with all three parts present: "3|10+2" falls back to the catalog name.
    const Shown cases[] = {
        // The keys show as this system names them; a name is cut from that.
        {2, "2|Copy|Command+C|16777250:55+67:8", "Copy", "Ctrl+C"},
        {2, "2||Shift+Command+abcdef|x", "Shift+Ctrl+abcd", "Shift+Ctrl+abcdef"}, // 17 characters shown
        {2, "2||Shift+Option+Command+z|x", "Shift+Alt+Ctrl+", "Shift+Alt+Ctrl+Z"},  // 16 characters
        {2, "2||Command+Option+z|x", "Ctrl+Alt+Z", "Ctrl+Alt+Z"},
        {2, "2||Command+Optionz|x", "Ctrl+Optionz", "Ctrl+Optionz"},
        {2, "2|*#Save|Command+s|16777250:55+83:1", "Save file", "Ctrl+S"},
        {2, "2|a|b", "a", "B"},
        {2, "", "Function 2", ""},
        {3, "3|x|10+2+1", "Ctrl+Alt+Shift key", "Ctrl+Alt+Shift key"},
        {3, "3|10+2", "Function 3", ""},
        {601, "6|1|Notes|/Applications/Notes.app", "Function 601", "Notes"},
        {601, "6|1|Notes", "Function 601", "Notes"},
        {102, "", "Function 102", ""},
    };
    for (const Shown &c : cases) {
        KeyCombox box;
        box.SetKeyUIData(c.id, c.data);
        EXPECT_EQ(line(box, "KeyComboxlabel1"), QString::fromUtf8(c.first)) << c.data;
        EXPECT_EQ(line(box, "KeyComboxlabel2"), QString::fromUtf8(c.second)) << c.data;
        EXPECT_EQ(box.currentId(), c.id);
        // What is shown may be translated, cut or a fallback, but the string handed in must come
        // back unchanged, since it is the assignment itself.
        EXPECT_EQ(box.data(), QString::fromUtf8(c.data));
    }
}

TEST(NumberPicker, ShowsStoredModifierTextsAndItsOwnCatalogNames)
{
    FunctionTexts texts;
    // Unlike the row "3|10+2" of the other picker, an empty last part here shows the stored middle
    // text. Once there are numbers they win over that text, so "10+1" gives "Ctrl+Shift key".
    const Shown cases[] = {
        {3, "3|Stored texts|", "Stored texts", ""},
        {3, "3|Stored texts|10+1", "Ctrl+Shift key", "Ctrl+Shift key"},
        {505, "", "Function 505", ""},
        {2, "2|Copy|Command+C|16777250:55+67:8", "Copy", "Ctrl+C"},
    };
    for (const Shown &c : cases) {
        NumberCombox box;
        box.SetKeyUIData(c.id, c.data);
        EXPECT_EQ(line(box, "NCMBLabel1"), QString::fromUtf8(c.first)) << c.data;
        EXPECT_EQ(line(box, "NCMBLabel2"), QString::fromUtf8(c.second)) << c.data;
        EXPECT_EQ(box.functionText(), QString::fromUtf8(c.first));
    }
}

TEST(NumberPicker, TheBranchSymbol)
{
    NumberCombox box;
    box.SetLabel1Text(QStringLiteral("Line$Two$Three"), QStringLiteral("x"));
    EXPECT_EQ(line(box, "NCMBLabel1"), QStringLiteral("Line$Two$Three"));
    box.SetBranchSymbolVisable(false);
    // The text is set again after the switch, so the test does not rely on the switch redrawing
    // the label. Only the first "$" turns into a space; the second stays.
    box.SetLabel1Text(QStringLiteral("Line$Two$Three"), QStringLiteral("x"));
    EXPECT_EQ(line(box, "NCMBLabel1"), QStringLiteral("Line Two$Three"));
    // An empty first text makes the box ignore the whole call, so the second label keeps its
    // earlier "x".
    box.SetLabel1Text(QString(), QStringLiteral("ignored"));
    EXPECT_EQ(line(box, "NCMBLabel2"), QStringLiteral("x"));
}

TEST(NumberPicker, APairingSlotOpensNoMenu)
{
    NumberCombox box;
    box.SetKeyBoxType(7);
    box.SetLabel0Text(2);
    QSignalSpy spy(&box, &NumberCombox::NumberComboxChange);
    // No helper is waiting to close a menu, as the box must answer at once: the signal carries its
    // number, two zeros and a fixed word in place of an assignment.
    box.ShowMenuListView();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_EQ(spy[0][1].value<short>(), 0);
    EXPECT_EQ(spy[0][2].value<short>(), 0);
    EXPECT_EQ(spy[0][3].toString(), QStringLiteral("PAIRDEVICEMENU"));
}

void sendTo(QWidget *widget, QEvent::Type type)
{
    // Enter and mouse events need their own classes, because a receiver casts the event according
    // to its type and would read fields that a plain QEvent does not have.
    if (type == QEvent::Enter) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &event);
    } else if (type == QEvent::MouseButtonRelease) {
        // On a release the button that went up is named, but the set of buttons still held is
        // empty.
        QMouseEvent event(type, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(type);
        QApplication::sendEvent(widget, &event);
    }
}

TEST(Pickers, DisabledBoxes)
{
    NumberCombox number;
    number.setEnabled(false);
    QSignalSpy numberLight(&number, &NumberCombox::HighLignSignal);
    // The event goes to the inner frame, not to the box, since that is the widget under the
    // pointer in real use.
    sendTo(number.findChild<QWidget *>(QStringLiteral("NumberComboxWidget")), QEvent::Enter);
    EXPECT_TRUE(numberLight.isEmpty());

    KeyCombox key;
    key.setEnabled(false);
    QSignalSpy keyLight(&key, &KeyCombox::HighLignSignal);
    QWidget *frame = key.findChild<QWidget *>(QStringLiteral("KeyComboxWidget"));
    sendTo(frame, QEvent::Enter);
    // The two pickers differ here: a disabled KeyCombox still lights up under the pointer, and
    // only its menu is held back.
    ASSERT_EQ(keyLight.size(), 1);
    EXPECT_TRUE(keyLight[0][0].toBool());
    EXPECT_TRUE(key.isHovered());
    bool opened = false;
    whenModalOpens([&](QWidget *popup) {
        opened = true;
        popup->close();
    });
    sendTo(frame, QEvent::MouseButtonRelease);
    // The wait lets timers and queued calls run, so a menu that opened with a delay would be
    // noticed too.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(key.isMenuOpen());
}

// A box in a window placed with its top at `y` on the screen.
class PlacedBox
{
public:
    // The box sits 10 pixels down in its window, so the window goes to y - 10: for y = 5 it starts
    // at -5 and the box at 5. The window owns the box as its child.
    explicit PlacedBox(int y)
    {
        window.resize(200, 70);
        box = new KeyCombox(&window);
        box->move(10, 10);
        window.move(50, y - 10);
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
    KeyCombox *box;
};

// Searches depth first through the submenus and returns the first entry with this text, or null
// when there is none.
QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = findEntry(action->menu(), text))
                return inner;
    }
    return nullptr;
}

TEST(KeyPicker, TheMenuOpensAboveNearTheBottomAndBelowNearTheTop)
{
    FunctionTexts texts;
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    for (bool nearBottom : {true, false}) {
        PlacedBox placed(nearBottom ? screenHeight - 80 : 5);
        // The real position is read back instead of trusting the requested one, since the window
        // system may have moved the window.
        const int top = placed.box->mapToGlobal(QPoint(0, 0)).y();
        QRect menuArea;
        // The menu runs inside ShowMenuListView, which returns after the menu has closed. The
        // handler therefore has to be set beforehand, take the geometry while the menu is up, and
        // close it.
        whenModalOpens([&](QWidget *popup) {
            menuArea = popup->geometry();
            popup->close();
        });
        placed.box->ShowMenuListView();
        EXPECT_FALSE(placed.box->isMenuOpen());
        // A default QRect is not valid, so this stops the test if no menu came up, before the
        // comparisons could pass or fail by chance.
        ASSERT_TRUE(menuArea.isValid());
        if (nearBottom)
            EXPECT_LE(menuArea.bottom(), top) << "above the box";
        else
            EXPECT_GE(menuArea.top(), top + placed.box->height()) << "below the box";
    }
}

TEST(KeyPicker, APlainChoiceArrivesQueuedWithEmptyData)
{
    FunctionTexts texts;
    PlacedBox placed(300);
    // The box starts with a full key-stroke string, so the empty data at the end shows that the
    // old string is not passed along with the new function.
    placed.box->SetKeyUIData(2, "2|Copy|Command+C|16777250:55+67:8");
    QSignalSpy spy(placed.box, &KeyCombox::KeyComBoxChange);
    whenModalOpens([&](QWidget *popup) {
        auto *menu = qobject_cast<QMenu *>(popup);
        if (QAction *entry = menu ? findEntry(menu, QStringLiteral("Function 102")) : nullptr)
            emit menu->triggered(entry);
        popup->close();
    });
    placed.box->ShowMenuListView();
    EXPECT_TRUE(spy.isEmpty()); // not while the menu runs
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy[0][0].value<short>(), 1);
    EXPECT_EQ(spy[0][1].value<short>(), 102);
    EXPECT_TRUE(spy[0][2].toString().isEmpty());
}

// A choice in a box's menu is carried out once the menu has closed. A box
// told to let go in between (the device it shows is leaving) drops it: the
// box would show another device by the time the choice ran. A choice not
// overtaken so goes through.
TEST(Pickers, AChoiceStillOnItsWayWhenTheBoxLetsGoIsDropped)
{
    FunctionTexts texts;
    KeyCombox key;
    key.SetKeyBoxType(1);
    QSignalSpy keyChanges(&key, &KeyCombox::KeyComBoxChange);
    NumberCombox number;
    number.SetKeyBoxType(6);
    QSignalSpy numberChanges(&number, &NumberCombox::NumberComboxChange);
    // Both kinds of box go through the same script. The spy is held by reference, so its count is
    // the live one; a spy could not be copied anyway.
    const struct
    {
        const char *box;
        std::function<void()> open, letGo;
        QSignalSpy &changes;
    } boxes[] = {
        {"key box", [&] { key.ShowMenuListView(); }, [&] { key.OnHideDialog(); }, keyChanges},
        {"numbered box", [&] { number.ShowMenuListView(); }, [&] { number.OnHideDialog(); }, numberChanges},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box);
        for (const bool letGo : {true, false}) {
            // The spies keep counting over both rounds, so each round compares with the count it
            // started from. Letting go is tried first, so the second round also shows that it does
            // not block a later choice.
            const int before = b.changes.size();
            whenModalOpens([&](QWidget *popup) {
                auto *menu = qobject_cast<QMenu *>(popup);
                ASSERT_NE(menu, nullptr);
                QAction *entry = findEntry(menu, QStringLiteral("Function 7"));
                ASSERT_NE(entry, nullptr);
                emit menu->triggered(entry);
                // The box lets go after the choice was made but before the menu closes, which is
                // the gap in question: the choice is then pending and not yet carried out.
                if (letGo)
                    b.letGo();
                popup->close();
            });
            b.open();
            // This delivers the queued choice right away, without running an event loop or
            // waiting.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(b.changes.size(), before + (letGo ? 0 : 1)) << (letGo ? "let go" : "kept");
        }
    }
}

TEST(KeyPicker, AConfirmedDialogEmitsItsStringAndACancelledOneNothing)
{
    FunctionTexts texts;
    KeyCombox box;
    box.SetKeyUIData(3, "3|x|10");
    QSignalSpy spy(&box, &KeyCombox::KeyComBoxChange);

    whenModalOpens([](QWidget *window) {
        window->findChild<QCheckBox *>(QStringLiteral("shiftcheckBox"))->setChecked(true);
        window->findChild<QPushButton *>(QStringLiteral("ModifiersDiaOKBtn"))->click();
    });
    box.MenuSelectedAction(QStringLiteral("Function 3"), 3, 3);
    ASSERT_EQ(spy.size(), 1);
    // The box held "3|x|10", so the dialog opens with Command set. Ticking Shift adds the 1, and
    // the stored text "x" is replaced by the names of both modifiers.
    EXPECT_EQ(spy[0][2].toString(), QStringLiteral("3|Command+Shift key|10+1"));

    whenModalOpens([](QWidget *window) { static_cast<QDialog *>(window)->reject(); });
    box.MenuSelectedAction(QStringLiteral("Function 601"), 6, 601);
    EXPECT_EQ(spy.size(), 1);
    // Function 601 was asked for, but the cancelled dialog must leave the box with the assignment
    // it had.
    EXPECT_EQ(box.currentId(), 3);

    // The box's dismiss signal closes an open dialog.
    whenModalOpens([&box](QWidget *) { box.OnHideDialog(); });
    // The handler dismisses the box while the dialog is open. The call returning at all shows that
    // the dialog closed, and the unchanged count that this is treated as a cancel.
    box.MenuSelectedAction(QStringLiteral("Function 2"), 2, 2);
    EXPECT_EQ(spy.size(), 1);
}

TEST(NumberPicker, ARemoteKeysKeyStrokeDialogShowsTheBreakLabel)
{
    FunctionTexts texts;
    NumberCombox box;
    box.SetLabel0Text(5);
    bool breakShown = false;
    whenModalOpens([&](QWidget *window) {
        // The dialog is on screen while the handler runs, so isVisible() is meaningful. It is read
        // before the reject, as the label is hidden with the dialog afterwards.
        breakShown = window->findChild<QLabel *>(QStringLiteral("BreakCharacterslabel"))->isVisible();
        static_cast<QDialog *>(window)->reject();
    });
    box.MenuSelectedAction(QStringLiteral("Function 2"), 2, 2);
    EXPECT_TRUE(breakShown);
}

} // namespace
} // namespace quill::test
