// The text widgets: fitting, widening, the name-and-value label and the tab
// widget that ignores keys. Widths come from the widgets' own font metrics.

#include "agent/widgets/TextWidgets.h"

#include "WidgetFixture.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <random>

using namespace quill;

namespace {

// A text exactly `px` pixels wide in `font`; empty when none is found. The
// search is seeded, so every run tries the same texts.
QString textOfWidth(const QFont &font, int px)
{
    const QFontMetrics fm(font);
    const QString alphabet = QStringLiteral("iljtfr1 .,:aeoscnuxzmwWMHXKB");
    // The standard fixes the output of mt19937 for a given seed. Taking the remainder directly,
    // instead of using a distribution whose results may differ between libraries, keeps the texts
    // the same everywhere.
    std::mt19937 random(px);
    // The limit ends the search in a font where no mix of these letters gives the wanted width.
    for (int attempt = 0; attempt < 200000; ++attempt) {
        QString s;
        // Adds letters until the width is reached or passed; a text that overshoots is thrown away
        // and a new one begun.
        while (fm.horizontalAdvance(s) < px)
            s += alphabet[int(random() % alphabet.size())];
        if (fm.horizontalAdvance(s) == px)
            return s;
    }
    return QString();
}

// Records the key presses that reach it.
struct KeyCounter : QWidget
{
    int presses = 0;
    // Does not call the base class, so the event stays accepted and goes no further up.
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

} // namespace

TEST(TextWidgets, AFixedLabelCutsOnlyWhatIsWiderThanItself)
{
    FixLengTextLabel label;
    const QString text = QStringLiteral("Pen Display Ziruz 16 (wireless)");
    const int w = QFontMetrics(label.font()).horizontalAdvance(text);

    // The edge is exact: at the text's own width nothing is cut, one pixel less and the ellipsis
    // appears.
    const struct
    {
        int width;
        bool cut;
    } cases[] = {{w, false}, {w + 20, false}, {w - 1, true}, {w / 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The width is set before the text, so the text is fitted to the width of this case and
        // not to that of the previous one.
        label.resize(c.width, 20);
        label.setText(text);
        EXPECT_EQ(label.text(), text);
        // text() on the label gives the whole text; the qualified base call reads what is actually
        // displayed.
        const QString shown = label.QLabel::text();
        if (c.cut) {
            EXPECT_EQ(shown, QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, c.width));
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        } else {
            EXPECT_EQ(shown, text);
        }
    }
    label.setText(QString());
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(label.QLabel::text().isEmpty());
}

TEST(TextWidgets, AFixedButtonLeavesRoomForItsIconAndShowsTheWholeTextAsToolTip)
{
    FixLengTextButton button;
    // Fixes the icon's width, since the style's default could differ from the 16 pixels subtracted
    // below.
    button.setIconSize(QSize(16, 16));
    const QString text = QStringLiteral("Display 2: Pen Display Ziruz");
    const QFontMetrics fm(button.font());
    const int w = fm.horizontalAdvance(text);

    // At exactly the text's width the whole text is shown with no room taken off for the icon. The
    // 16 pixels count once the text no longer fits: at w - 10 it is cut to w - 26.
    button.resize(w, 30);
    button.setText(text);
    EXPECT_EQ(button.QPushButton::text(), text);
    EXPECT_EQ(button.toolTip(), text);

    button.resize(w - 10, 30);
    button.setText(text);
    EXPECT_EQ(button.QPushButton::text(), fm.elidedText(text, Qt::ElideRight, w - 10 - 16));
    EXPECT_EQ(button.text(), text);
    EXPECT_EQ(button.toolTip(), text);

    // Sized later (by a layout), it shows as much as its new width holds,
    // and it asks for room for the whole text whatever it shows now.
    EXPECT_GE(button.sizeHint().width(), w);
    button.show(); // a hidden widget hears of its new size only when shown
    // Resized without setting the text again, so the button has to refit from the whole text it
    // kept, not from the shortened one on display.
    button.resize(w, 30);
    EXPECT_EQ(button.QPushButton::text(), text);
    button.resize(w / 2, 30);
    EXPECT_EQ(button.QPushButton::text(), fm.elidedText(text, Qt::ElideRight, w / 2 - 16));

    button.hide();
    button.setText(QString());
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_TRUE(button.QPushButton::text().isEmpty());
}

TEST(TextWidgets, AnAutoResizeButtonWidensAbove120AndNeverShrinks)
{
    // The wanted width is text * coefficient + extra, and the button grows only when this exceeds
    // 120. 55 * 1.1 + 60 = 120.5 counts as 120, so it stays at 100; 56 gives 121.6 and widens it
    // to 121. The later 20 would need just 82, and the button keeps its 121.
    const struct
    {
        float coefficient;
        int extra;
        std::vector<std::pair<int, int>> textWidthThenButtonWidth;
    } cases[] = {
        {1.1f, 60, {{55, 100}, {56, 121}, {20, 121}}},
        {1.0f, 0, {{150, 150}, {100, 150}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.coefficient);
        // A new button for each case, since one that has widened would not go back to 100.
        AutoResizeButton button;
        button.resize(100, 30);
        // The row with 60 skips the setter and so checks the button's built-in coefficient and
        // extra; the other row replaces both.
        if (c.extra != 60)
            button.setCofficient(c.coefficient, c.extra);
        for (const auto &[textWidth, buttonWidth] : c.textWidthThenButtonWidth) {
            const QString text = textOfWidth(button.font(), textWidth);
            // Without a text of the exact width the comparison would mean nothing, so the test
            // stops here and names the width.
            ASSERT_FALSE(text.isEmpty()) << "no text " << textWidth << " px wide in this font";
            button.setText(text);
            EXPECT_EQ(button.QPushButton::text(), text);
            EXPECT_EQ(button.size(), QSize(buttonWidth, 30)) << textWidth;
        }
    }
}

TEST(TextWidgets, TheIconButtonIsWhiteAndSquare)
{
    QTextIconButton button;
    // A plain QWidget subclass needs this attribute for Qt to paint the background given in its
    // style sheet.
    EXPECT_TRUE(button.testAttribute(Qt::WA_StyledBackground));
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("border-radius:0px")));
    EXPECT_EQ(button.itemClass, 0);
    button.setItemClass(48);
    button.setButtonTitle(QStringLiteral("Pen Display Ziruz"));
    EXPECT_EQ(button.itemClass, 48);
    EXPECT_EQ(button.title, QStringLiteral("Pen Display Ziruz"));
}

TEST(TextWidgets, TheNameAndValueLabelKeepsTheNameItFirstShowsWithAValue)
{
    const QString grey = QStringLiteral("<a style='color:#6D6D6D;font-size:12px;font-weight:normal;'>%1</a>");
    ConTextQLabel label;
    // One label goes through all the steps. The first name, "Driver Version:", stays for good. An
    // empty name with a value puts the value in grey after a tab. A name given later without a
    // value, "3.0", is shown in the value's place and without the grey.
    const struct
    {
        const char *name, *value;
        bool update; // UpdateText2(value) instead of setText(name, value)
        QString shown;
    } steps[] = {
        {"Driver Version:", "", false, QStringLiteral("Driver Version:")},
        {"", "2.1", false, QStringLiteral("Driver Version:\t") + grey.arg(QStringLiteral("2.1"))},
        {"3.0", "", false, QStringLiteral("Driver Version:\t3.0")},
        {"", "3.1", true, QStringLiteral("Driver Version:\t") + grey.arg(QStringLiteral("3.1"))},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.value);
        if (s.update)
            label.UpdateText2(QString::fromUtf8(s.value));
        else
            label.setText(QString::fromUtf8(s.name), QString::fromUtf8(s.value));
        EXPECT_EQ(label.text(), s.shown);
    }

    ConTextQLabel noColon;
    // Sets the text through the base class, past the label's own setText. UpdateText2 must then
    // take the name from what is displayed and add the missing colon itself.
    noColon.QLabel::setText(QStringLiteral("Firmware"));
    noColon.UpdateText2(QStringLiteral("1.0"));
    EXPECT_EQ(noColon.text(), QStringLiteral("Firmware:\t") + grey.arg(QStringLiteral("1.0")));
}

TEST(TextWidgets, TheTabWidgetIgnoresControlTabAndPassesItOn)
{
    // The parent counts the key presses passed up to it. Qt hands an ignored key event on to the
    // parent widget, which is what makes the count possible.
    KeyCounter window;
    auto *tabs = new NoKeyFunTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("One"));
    tabs->addTab(new QWidget, QStringLiteral("Two"));
    window.show();

    // QTabWidget normally changes pages on Control+Tab and its Shift variant, so the index of 0
    // shows that the override is at work.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_PageDown, Qt::ControlModifier},
    };
    for (const auto &key : keys) {
        QKeyEvent press(QEvent::KeyPress, key.first, key.second);
        QApplication::sendEvent(tabs, &press);
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
    // One press for each key: the tab widget must ignore the events rather than swallow them, or
    // the window would count fewer.
    EXPECT_EQ(window.presses, 3);
}
