#pragma once
// The event log: when QUILLMERE_EVENT_LOG names a file, every posted event is
// appended to it as one JSON object per line. Several programs may append to
// the same file; each line goes out in one write. With QUILLMERE_EVENT_LOG_TIMES
// set, each line also carries "monotonicNs", the system's monotonic clock when
// the event was logged, so that a benchmark can time a report to its event.

#include "platform/EventSink.h"

#include <QString>

namespace quill::platform {

class EventLog
{
public:
    explicit EventLog(const QString &path);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    void logMouse(const MouseEvent &event);
    void logScroll(const ScrollEvent &event);
    void logKey(const KeyEvent &event, int64_t pid, const PointerLocation &at);
    void logSystemKey(const SystemKeyEvent &event, const PointerLocation &at);

    // The line logMouse writes, for tests and tools. `out` must hold 1024 bytes.
    static int formatMouse(const MouseEvent &event, char *out, int size);

private:
    void writeLine(const char *line, int length);
    int m_fd = -1;
    bool m_stamped = false;
};

} // namespace quill::platform
