// The one rule for windows with see-through parts: translucent only where a
// compositing manager runs, cut to their shape everywhere.

#include "agent/widgets/TranslucentWindow.h"
#include "platform/Compositing.h"

#include "WidgetFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Until the window's mask is `shape`, or a bound far above what it takes.
bool maskBecomes(const QWidget &window, const QRegion &shape)
{
    QElapsedTimer waited;
    waited.start();
    while (window.mask() != shape && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window.mask() == shape;
}

} // namespace

// A window whose shape is what it paints (a note, a ring) is cut to its
// painted pixels, faint ones included, and the cut follows what it draws.
TEST(TranslucentWindow, APaintedShapeFollowsWhatIsDrawn)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositing");
        platform::TestCompositing desktop(compositing);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(200, 120);
        useTranslucencyCutToPaint(&window);
        auto *note = new QLabel(QStringLiteral("Gypsy"), &window);
        note->setStyleSheet(QStringLiteral("background: rgba(255, 240, 150, 40);"));
        note->setGeometry(20, 30, 80, 24);
        window.show();
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), compositing);
        EXPECT_TRUE(maskBecomes(window, QRegion(20, 30, 80, 24)));

        note->setGeometry(60, 50, 100, 40);
        EXPECT_TRUE(maskBecomes(window, QRegion(60, 50, 100, 40)));
        // Two pieces: cut to each without a compositing manager, to the
        // rectangle around them with one (its shadow is a rectangle).
        auto *second = new QLabel(QStringLiteral("Jpg"), &window);
        second->setStyleSheet(QStringLiteral("background: black;"));
        second->setGeometry(10, 10, 20, 20);
        second->show();
        EXPECT_TRUE(maskBecomes(window, compositing ? QRegion(10, 10, 150, 80)
                                                    : QRegion(60, 50, 100, 40) + QRegion(10, 10, 20, 20)));
        delete second;
        // Drawn over all of it, the window needs no cut.
        note->setGeometry(window.rect());
        EXPECT_TRUE(maskBecomes(window, QRegion()));
        EXPECT_TRUE(followsTranslucencyRule(&window));
    }
}

TEST(TranslucentWindow, TheRuleIsKnownFromTheWindow)
{
    const struct
    {
        const char *what;
        bool compositing;
        std::function<void(QWidget *)> make;
        bool follows;
    } cases[] = {
        {"bare attribute", true, [](QWidget *w) { w->setAttribute(Qt::WA_TranslucentBackground); }, false},
        {"bare attribute", false, [](QWidget *w) { w->setAttribute(Qt::WA_TranslucentBackground); }, false},
        {"panel rule", false, [](QWidget *w) { useTranslucencyWhereComposited(w); }, true},
        {"painted rule", true, [](QWidget *w) { useTranslucencyCutToPaint(w); }, true},
        {"rule, then the attribute by hand", false,
         [](QWidget *w) {
             useTranslucencyCutToPaint(w);
             w->setAttribute(Qt::WA_TranslucentBackground);
         },
         false},
        {"opaque, no rule", false, [](QWidget *) {}, false},
        // Window opacity: only by the desktop-behind rule, and only where a
        // compositing manager runs (the rule itself leaves it at 1 elsewhere).
        {"opacity by hand", true, [](QWidget *w) { w->setWindowOpacity(0.3); }, false},
        {"desktop-behind rule", true, [](QWidget *w) { useDesktopBehindWhereNotComposited(w, 0.3); }, true},
        {"desktop-behind rule", false, [](QWidget *w) { useDesktopBehindWhereNotComposited(w, 0.3); }, true},
        {"desktop-behind rule, then opacity by hand", false,
         [](QWidget *w) {
             useDesktopBehindWhereNotComposited(w, 0.3);
             w->setWindowOpacity(0.3);
         },
         false},
        {"painted rule, opacity by hand", true,
         [](QWidget *w) {
             useTranslucencyCutToPaint(w);
             w->setWindowOpacity(0.5);
         },
         false},
        {"painted and desktop-behind rules", false,
         [](QWidget *w) {
             useTranslucencyCutToPaint(w);
             useDesktopBehindWhereNotComposited(w);
         },
         true},
        {"desktop-behind rule, then translucency by hand", true,
         [](QWidget *w) {
             useDesktopBehindWhereNotComposited(w);
             w->setAttribute(Qt::WA_TranslucentBackground);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.compositing ? ", compositing" : ", no compositing"));
        platform::TestCompositing desktop(c.compositing);
        QWidget window;
        c.make(&window);
        EXPECT_EQ(followsTranslucencyRule(&window), c.follows);
    }
}

// The desktop-behind rule: with a compositing manager the window takes the
// opacity and draws no picture of its own; without one it stays opaque
// (the picture it then draws is judged on a real server, in the screenshot
// tests).
TEST(TranslucentWindow, ADesktopBehindIsTheCompositorsWhereOneRuns)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositing");
        platform::TestCompositing desktop(compositing);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        useDesktopBehindWhereNotComposited(&window, 0.3);
        EXPECT_NEAR(window.windowOpacity(), compositing ? 0.3 : 1.0, 0.01); // kept in 8 bits
        window.setGeometry(50, 40, 100, 80);
        window.show();
        QCoreApplication::processEvents();
        if (compositing) {
            QImage drawn(100, 80, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&drawn);
            EXPECT_FALSE(paintDesktopBehind(painter, &window, QRect(10, 10, 20, 20)));
        }
    }
}
