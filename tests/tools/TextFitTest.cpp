// The caption check of `quillmere-screenshots --cut-text`: texts whose ink
// leaves their room are listed, texts that fit are not.

#include "tools/screenshots/TextFit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds widgets with fixed pixel geometry, lets Qt polish and lay them out, then compares what
// quill::shots::cutTexts reports for the top-level widget with what that geometry implies. One
// test runs a table of builders and asks only whether the list is empty; the other pops up a menu
// and counts the listed entries. Font sizes are set in pixels, like the geometry, so the ratio of
// text to room does not shift with the screen's DPI.
QFont pixelFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TEST(TextFit, ListsTextsWhoseInkLeavesTheirRoom)
{
    const struct
    {
        const char *what;
        // Adds its widgets as children of the given window, which owns them and deletes them at
        // the end of the loop pass.
        std::function<void(QWidget *)> build;
        bool cut;
    } cases[] = {
        {"label tall enough for its descenders",
         [](QWidget *w) {
             auto *label = new QLabel(QStringLiteral("Gypsy"), w);
             label->setFont(pixelFont(16));
             label->setGeometry(10, 10, 120, 24);
         },
         false},
        {"label that cuts its descenders",
         [](QWidget *w) {
             auto *label = new QLabel(QStringLiteral("Gypsy"), w);
             label->setFont(pixelFont(16));
             // Pins the 16 px text to the top of its 14 px room, so the overflow falls at the
             // bottom; the default vertical centring would share it between both edges.
             label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
             label->setGeometry(10, 10, 120, 14);
         },
         true},
        {"label running past its parent",
         [](QWidget *w) {
             auto *box = new QWidget(w);
             box->setGeometry(10, 10, 60, 40);
             auto *label = new QLabel(QStringLiteral("Open Settings"), box);
             label->setFont(pixelFont(14));
             // The label's own 200 px are ample; the cut comes from the parent, which clips at 60
             // px.
             label->setGeometry(0, 0, 200, 30);
         },
         true},
        {"button too narrow for its caption",
         [](QWidget *w) {
             auto *button = new QPushButton(QStringLiteral("Replace ALL Sets"), w);
             button->setFont(pixelFont(14));
             button->setGeometry(10, 10, 50, 30);
         },
         true},
        {"check box with room for its caption",
         [](QWidget *w) {
             auto *box = new QCheckBox(QStringLiteral("Jog"), w);
             box->setFont(pixelFont(14));
             box->setGeometry(10, 10, 120, 30);
         },
         false},
        {"spin box whose suffix is cut",
         [](QWidget *w) {
             auto *spin = new QSpinBox(w);
             spin->setFont(pixelFont(14));
             // Must precede setValue: the default maximum of 99 would clamp 750.
             spin->setRange(0, 1000);
             spin->setValue(750);
             spin->setSuffix(QStringLiteral(" pixels per inch"));
             spin->setGeometry(10, 10, 70, 30);
         },
         true},
        {"tab whose caption is wider than its tab",
         [](QWidget *w) {
             auto *tabs = new QTabWidget(w);
             // Without a fixed width the tab would size itself to its caption.
             tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 30px; height: 24px; }"));
             tabs->addTab(new QWidget, QStringLiteral("Pressure"));
             tabs->setGeometry(10, 10, 200, 100);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(300, 200);
        c.build(&window);
        // Comes after build, since children added to a visible window stay hidden until shown
        // themselves.
        window.show();
        window.ensurePolished();
        for (QWidget *child : window.findChildren<QWidget *>())
            child->ensurePolished();
        // Delivers pending show and layout events, so that the check sees final geometry.
        QCoreApplication::processEvents();
        const QStringList cut = quill::shots::cutTexts(&window);
        EXPECT_EQ(!cut.isEmpty(), c.cut) << qPrintable(cut.join(QLatin1Char('\n')));
    }
}

TEST(TextFit, ListsTheEntriesOfAMenuHeldNarrow)
{
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "as wide as it needs");
        QMenu menu;
        menu.setFont(pixelFont(14));
        menu.addAction(QStringLiteral("Copy"));
        menu.addAction(QStringLiteral("Open Settings of the Display"));
        if (narrow)
            menu.setFixedWidth(170);
        // Returns at once, where exec() would block until the menu closes.
        menu.popup(QPoint(20, 20));
        QCoreApplication::processEvents();
        const QStringList cut = quill::shots::cutTexts(&menu);
        // At 170 px "Copy" still fits, so just the long entry is listed.
        EXPECT_EQ(cut.size(), narrow ? 1 : 0) << qPrintable(cut.join(QLatin1Char('\n')));
        menu.close();
    }
}
