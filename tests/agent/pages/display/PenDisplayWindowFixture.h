#pragma once
// The real main window over the pen display of PenDisplayFixture.h, with
// test screens of 1920 x 1080 side by side.

#include "PenDisplayFixture.h"

#include "agent/shell/MainWindow.h"
#include "platform/TestDisplays.h"

#include <QApplication>

#include <memory>

namespace quill::test {

class PenDisplayWindowTest : public PenDisplayTest
{
protected:
    // The window with the pen display as its current device, on screen
    // `ownScreen` of `screens`.
    void openWindow(int screens, int ownScreen)
    {
        platform::setDisplays(&displays);
        CGlobalData::TabletArray[0] = tablet.get();
        window = std::make_unique<MainWindow>();
        setScreens(screens, ownScreen);
        window->SetCurrentDevice(tablet.get());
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

    // Entry 0 of the screen tables is the whole desktop, as the screen model keeps it.
    void setScreens(int n, int ownScreen)
    {
        CGlobalData::ScreenNum = n;
        for (int k = 1; k <= n; ++k) {
            CGlobalData::LogicScreenArray[k] = QRect(1920 * (k - 1), 0, 1920, 1080);
            CGlobalData::ScreenArray[k] = CGlobalData::LogicScreenArray[k];
            putText(CGlobalData::DisplayContentArray[k].Name, sizeof CGlobalData::DisplayContentArray[k].Name,
                    QStringLiteral("Screen %1").arg(k).toUtf8().constData());
        }
        CGlobalData::LogicScreenArray[0] = CGlobalData::ScreenArray[0] = QRect(0, 0, 1920 * n, 1080);
        tablet->m_nScreenIndex = int16_t(ownScreen);
    }

    std::unique_ptr<MainWindow> window;
    platform::TestDisplays displays;
};

} // namespace quill::test
