#pragma once
// The real main window over the pen display of PenDisplayFixture.h, with
// test screens of 1920 x 1080 side by side. The screen tables and the pen
// display's screen are the window's own work: the display service changes,
// and the window follows it as it follows every change of the displays.

#include "PenDisplayFixture.h"

#include "agent/shell/MainWindow.h"
#include "platform/TestDisplays.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace quill::test {

// Runs the actions, in turn, on the modal windows that open while `trigger`
// runs, one action for each new window.
inline void withModals(const std::function<void()> &trigger, const QList<std::function<void(QWidget *)>> &acts)
{
    int next = 0;
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last || next >= acts.size())
            return;
        last = modal;
        acts[next++](modal);
    });
    poll.start();
    trigger();
    poll.stop();
    EXPECT_EQ(next, acts.size()) << "fewer modal windows opened than expected";
}

inline void withModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &act)
{
    withModals(trigger, {act});
}

class PenDisplayWindowTest : public PenDisplayTest
{
protected:
    // The window with the pen display as its current device; screen
    // `ownScreen` of `screens` has the pen display's name (none for 0).
    void openWindow(int screens, int ownScreen)
    {
        platform::setDisplays(&displays);
        displays.setLayout(layoutOf(screens, ownScreen));
        CGlobalData::TabletArray[0] = tablet.get();
        window = std::make_unique<MainWindow>();
        window->SetCurrentDevice(tablet.get());
        displays.fireReconfiguration();
        followDisplays();
    }

    void TearDown() override
    {
        window.reset();
        // Overlays the window left are deleted later; not after the next test began.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The slot names the device object, which goes before the guard
        // puts the rest back.
        CGlobalData::TabletArray[0] = nullptr;
        PenDisplayTest::TearDown();
    }

    // The displays change to `n` screens, screen `ownScreen` the pen
    // display's (none for 0).
    void setScreens(int n, int ownScreen)
    {
        displays.setLayout(layoutOf(n, ownScreen));
        followDisplays();
    }

    // The window's answer to a change of its displays, which it takes on its
    // next turn of the event loop.
    void followDisplays() { QApplication::sendPostedEvents(window.get(), QEvent::MetaCall); }

    std::vector<platform::DisplayRecord> layoutOf(int n, int ownScreen)
    {
        const QString penDisplay = QString::fromUtf8(record().DisplayName);
        std::vector<platform::DisplayRecord> layout;
        for (int k = 1; k <= n; ++k)
            layout.push_back(platform::TestDisplays::display(
                uint32_t(k), 1920.0 * (k - 1), 0, 1920, 1080,
                k == ownScreen ? penDisplay : QStringLiteral("Screen %1").arg(k)));
        return layout;
    }

    std::unique_ptr<MainWindow> window;
    platform::TestDisplays displays;
};

} // namespace quill::test
