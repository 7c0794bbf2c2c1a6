#pragma once
// The system's event sink: the event log when QUILLMERE_EVENT_LOG names a
// file, and XTest when DISPLAY is set. Without either, events go nowhere, but
// the pointer location still follows what was posted.

#include "platform/EventLog.h"
#include "platform/EventSink.h"
#include "platform/XTestPoster.h"

#include <QByteArray>

#include <ctime>
#include <memory>

namespace quill::platform {

class SystemEventSink final : public EventSink
{
public:
    SystemEventSink();      // from the environment
    SystemEventSink(const QString &logPath, bool useX11);
    ~SystemEventSink() override;

    void postMouse(const MouseEvent &event) override;
    void postScroll(const ScrollEvent &event) override;
    void postKey(const KeyEvent &event, int64_t pid) override;
    void postSystemKey(const SystemKeyEvent &event) override;
    PointerLocation pointerLocation() const override;
    bool naturalScrolling() const override;

private:
    std::unique_ptr<EventLog> m_log;
    std::unique_ptr<XTestPoster> m_x11;
    PointerLocation m_last;
    QByteArray m_prefsPath;
    mutable bool m_natural = true;
    mutable bool m_prefsSeen = false;
    mutable struct timespec m_prefsTime = {};
};

// The scrolling-direction preference from a global-preferences plist:
// "com.apple.swipescrolldirection", true when the file or key is missing.
bool readNaturalScrolling(const QString &plistPath);

} // namespace quill::platform
