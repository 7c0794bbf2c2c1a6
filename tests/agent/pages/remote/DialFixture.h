#pragma once
// What the dial-mode tests share: a language file with the dial's texts, a
// profile of four distinct modes, and focus moved the way a click moves it.

#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include "agent/pages/remote/DialModeEditing.h"
#include "agent/store/RemoteXMLData.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

#include <memory>

namespace quill::test {

class DialTexts : public WrittenLanguage
{
public:
    DialTexts()
        : WrittenLanguage(QStringLiteral(
              "RemoteRing.1=Scroll\nRemoteRing.2=Zoom\nRemoteRing.3=Rotate\nRemoteRing.4=Keystroke...\n"
              "RemoteRing.5=Disable\nRemoteRing.6=Reset to Default\n"
              "RemoteRing.101=Scroll Down\nRemoteRing.102=Scroll Up\nRemoteRing.201=Zoom In\n"
              "RemoteRing.202=Zoom Out\nRemoteRing.301=Rotate Right\nRemoteRing.302=Rotate Left\n"
              "ClickSeqSetDial.Mode1=Mode 1\nClickSeqSetDial.Mode2=Mode 2\nClickSeqSetDial.Mode3=Mode 3\n"
              "ClickSeqSetDial.Mode4=Mode 4\nCustom.*#Undo=Undo step\n"))
    {
    }
};

// Mode m (1 to 4): function f, colour, level, speed and order all told apart.
inline std::unique_ptr<tagRemoteAppConfigNode> sampleProfile()
{
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    const int16_t functions[] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        tagRingNode &ring = profile->Rings[i];
        ring.enable = true;
        ring.id = functions[i];
        ring.color = int16_t(i + 1);
        ring.colorbright = int16_t(i % 4);
        ring.speed = int16_t(i + 2);
        ring.orderid = int16_t(i + 1);
    }
    dialmodes::putData(profile->Rings[3], QStringLiteral("4||Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6"));
    profile->wid = 1;
    return profile;
}

// Keyboard focus on `widget` as a click gives it, also in a window that is
// not active.
inline void giveFocus(QWidget *widget)
{
    widget->setFocus(Qt::MouseFocusReason);
    if (!widget->hasFocus()) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(widget, &in);
    }
}

} // namespace quill::test
