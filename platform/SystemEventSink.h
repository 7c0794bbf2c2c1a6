#pragma once
// The system's event sink: the event log when QUILLMERE_EVENT_LOG names a
// file; the virtual pen for the pen path's events; the program's uinput
// keyboard and pointer for keys, buttons and wheels, or, only where uinput
// cannot be opened, XTest when DISPLAY is set. Without any of them, events go
// nowhere, but the pointer location still follows what was posted.

#include "platform/EventLog.h"
#include "platform/EventSink.h"
#include "platform/VirtualInput.h"
#include "platform/XTestPoster.h"

#include <memory>

namespace quill::platform {

class SystemEventSink final : public EventSink
{
public:
    SystemEventSink();      // from the environment
    // The program's uinput keyboard and pointer, where it can be made.
    SystemEventSink(const QString &logPath, bool useX11);
    // With the given keyboard and pointer; null posts through XTest.
    SystemEventSink(const QString &logPath, bool useX11, std::unique_ptr<VirtualInput> input);
    ~SystemEventSink() override;

    void postMouse(const MouseEvent &event) override;
    void postScroll(const ScrollEvent &event) override;
    void postKey(const KeyEvent &event, int64_t pid) override;
    void postSystemKey(const SystemKeyEvent &event) override;
    PointerLocation pointerLocation() const override;
    bool naturalScrolling() const override;
    int letGoOfWhatOthersLeftHeld() override;

private:
    // Gives the keyboard and pointer the displays' extent, for its placing.
    void takeScreen();

    std::unique_ptr<EventLog> m_log;
    std::unique_ptr<VirtualInput> m_input;
    std::unique_ptr<XTestPoster> m_x11; // posts only without m_input; asked where the pointer is
    PointerLocation m_last;
};

} // namespace quill::platform
