/*
 * Turns mouse, pen, scroll, key and system key events into one JSON object per line and appends
 * them to a file. Each log method formats into a stack buffer through Line, which tracks the
 * length, and hands the text to writeLine, the one place that touches the descriptor. The
 * constructor decides both whether there is a file and whether lines get a time stamp, and later
 * calls only read that state.
 */
#include "platform/EventLog.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace quill::platform {

namespace {

const char *pathName(EventPath path)
{
    // Any path other than Hid is logged as "cg".
    return path == EventPath::Hid ? "hid" : "cg";
}

// Appends printf-style text to a fixed buffer, never past its end.
struct Line
{
    char *buf;
    int size;
    int len = 0;

    // The format is argument 2 because the implicit this counts as argument 1.
    void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (len >= size)
            return;
        va_list ap;
        va_start(ap, fmt);
        // The result is the length the whole text needed, not what fitted, hence the clamp. With
        // size 256 and len 250, a 20-character text stores 5 characters and the NUL, and len
        // becomes 255.
        const int n = std::vsnprintf(buf + len, size_t(size - len), fmt, ap);
        va_end(ap);
        if (n > 0)
            len = std::min(len + n, size - 1);
    }
};

} // namespace

EventLog::EventLog(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0)
        qWarning("Event log: cannot open %s: %s", native.constData(), std::strerror(errno));
    // Read once here. Any non-empty value turns stamps on, even "0".
    m_stamped = !qEnvironmentVariableIsEmpty("QUILLMERE_EVENT_LOG_TIMES");
}

EventLog::~EventLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void EventLog::writeLine(const char *line, int length)
{
    // After a failed open each event is dropped silently; the constructor has already warned.
    if (m_fd < 0)
        return;
    char stamped[1100];
    // Only a line ending in "}" and a newline can be reopened for one more field. The 1024 limit
    // leaves at least 78 bytes of the buffer for the stamp, which needs at most 37 with its NUL.
    if (m_stamped && length >= 2 && length <= 1024 && line[length - 2] == '}') {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::memcpy(stamped, line, size_t(length - 2));
        // Overwrites the closing brace and newline, then puts them back after the stamp. 5 s and
        // 20 ns give 5000000020.
        const int n = std::snprintf(stamped + length - 2, sizeof stamped - size_t(length - 2),
                                    ",\"monotonicNs\":%lld}\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        line = stamped;
        length = length - 2 + n;
    }
    if (::write(m_fd, line, size_t(length)) != length)
        qWarning("Event log: write failed: %s", std::strerror(errno));
}

int EventLog::formatMouse(const MouseEvent &e, char *out, int size)
{
    Line l{out, size};
    // The tablet type wins over proximity here, while the fields below are chosen by
    // hasProximity() first.
    const char *kind = e.type == kEventTabletPointer ? "tablet"
        : e.hasProximity()                            ? "proximity"
                                                      : "mouse";
    l.add("{\"kind\":\"%s\",\"type\":%u,\"path\":\"%s\",\"x\":%.10g,\"y\":%.10g", kind, e.type,
          pathName(e.path), e.x, e.y);
    if (e.hasProximity()) {
        const ProximityFields &p = e.proximity;
        l.add(",\"subtype\":%u,\"enter\":%u,\"pointerType\":%u,\"capabilityMask\":%u,"
              "\"vendorID\":%u,\"tabletID\":%u,\"pointerID\":%u,\"deviceID\":%u,"
              "\"systemTabletID\":%u,\"vendorPointerType\":%u,\"pointerSerialNumber\":%u,"
              "\"uniqueID\":%llu",
              e.subtype, p.enterProximity, p.pointerType, p.capabilityMask, p.vendorID, p.tabletID,
              p.pointerID, p.deviceID, p.systemTabletID, p.vendorPointerType,
              p.pointerSerialNumber, static_cast<unsigned long long>(p.uniqueID));
    } else {
        if (e.type != kEventTabletPointer)
            l.add(",\"button\":%d,\"clickState\":%d,\"dx\":%.10g,\"dy\":%.10g,\"subtype\":%u", e.button,
                  e.clickState, e.dx, e.dy, e.subtype);
        if (e.hasTablet()) {
            // The pen's pressure is the tablet field; the event's own pressure
            // is logged beside it.
            const TabletFields &t = e.tablet;
            // Tablet pressure is scaled from 0..65535 to 0..1, so 32768 is logged as 0.5000076295.
            l.add(",\"pressure\":%.10g,\"eventPressure\":%.10g,\"tiltX\":%.10g,\"tiltY\":%.10g,"
                  "\"buttons\":%d,\"tabletX\":%.10g,\"tabletY\":%.10g,\"deviceID\":%d",
                  t.pressure / 65535.0, e.pressure, t.tiltX, t.tiltY, t.buttons, t.x, t.y,
                  t.deviceID);
        } else {
            l.add(",\"pressure\":%.10g", e.pressure);
        }
    }
    // Closes the object for all branches; writeLine looks for this exact ending.
    l.add(",\"flags\":%llu}\n", static_cast<unsigned long long>(e.flags));
    return l.len;
}

void EventLog::logMouse(const MouseEvent &event)
{
    // Text here is at most 1023 bytes, within the length writeLine can stamp.
    char line[1024];
    const int n = formatMouse(event, line, sizeof line);
    writeLine(line, n);
}

void EventLog::logScroll(const ScrollEvent &e)
{
    char line[256];
    Line l{line, sizeof line};
    // The second wheel is the horizontal one: wheel1 = 3 and wheel2 = -1 log dx -1 and dy 3.
    l.add("{\"kind\":\"scroll\",\"type\":%u,\"x\":%.10g,\"y\":%.10g,\"dx\":%d,\"dy\":%d,"
          "\"flags\":%llu}\n",
          unsigned(kEventScrollWheel), e.x, e.y, e.wheel2, e.wheel1,
          static_cast<unsigned long long>(e.flags));
    writeLine(line, l.len);
}

void EventLog::logKey(const KeyEvent &e, int64_t pid, const PointerLocation &at)
{
    char line[256];
    Line l{line, sizeof line};
    l.add("{\"kind\":\"key\",\"type\":%u,\"x\":%.10g,\"y\":%.10g,\"keyCode\":%u,\"down\":%s,"
          "\"flags\":%llu",
          unsigned(e.down ? kEventKeyDown : kEventKeyUp), at.x, at.y, e.keyCode,
          e.down ? "true" : "false", static_cast<unsigned long long>(e.flags));
    // A pid of 0 leaves the field out, so the closing brace is added separately.
    if (pid != 0)
        l.add(",\"pid\":%lld", static_cast<long long>(pid));
    l.add("}\n");
    writeLine(line, l.len);
}

void EventLog::logSystemKey(const SystemKeyEvent &e, const PointerLocation &at)
{
    char line[256];
    Line l{line, sizeof line};
    // The key's keyType is logged under "keyCode", and the position comes from the caller.
    l.add("{\"kind\":\"system\",\"type\":%u,\"subtype\":8,\"x\":%.10g,\"y\":%.10g,\"keyCode\":%d,"
          "\"down\":%s,\"flags\":%llu}\n",
          unsigned(kEventSystemDefined), at.x, at.y, e.keyType, e.down ? "true" : "false",
          static_cast<unsigned long long>(e.flags));
    writeLine(line, l.len);
}

} // namespace quill::platform
