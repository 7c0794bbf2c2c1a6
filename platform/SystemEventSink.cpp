#include "platform/SystemEventSink.h"

#include "platform/DesktopSettings.h"
#include "platform/Displays.h"
#include "platform/MacKeyCodes.h"
#include "platform/VirtualPen.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace quill::platform {

namespace {

// The device's name as the desktop lists it: the program's own in it.
QByteArray inputName()
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    QByteArray name = "Quillmere keyboard and pointer";
    if (!program.isEmpty())
        name += " (" + program.toUtf8().left(40) + ")";
    return name;
}

} // namespace

SystemEventSink::SystemEventSink()
    : SystemEventSink(qEnvironmentVariable("QUILLMERE_EVENT_LOG"),
                      !qEnvironmentVariableIsEmpty("DISPLAY"))
{
}

SystemEventSink::SystemEventSink(const QString &logPath, bool useX11)
    : SystemEventSink(logPath, useX11, createVirtualInput(inputName().constData()))
{
}

SystemEventSink::SystemEventSink(const QString &logPath, bool useX11, std::unique_ptr<VirtualInput> input)
    : m_input(std::move(input))
{
    if (!logPath.isEmpty()) {
        m_log = std::make_unique<EventLog>(logPath);
        if (!m_log->isOpen())
            m_log.reset();
    }
    if (useX11)
        m_x11 = XTestPoster::open();
}

SystemEventSink::~SystemEventSink() = default;

void SystemEventSink::takeScreen()
{
    DisplayInfo list[16];
    const int count = std::min(displays().activeDisplays(list, 16), 16);
    if (count <= 0) {
        m_input->setScreen(0, 0, 0, 0);
        return;
    }
    double x0 = list[0].x, y0 = list[0].y, x1 = list[0].x + list[0].width, y1 = list[0].y + list[0].height;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, list[i].x);
        y0 = std::min(y0, list[i].y);
        x1 = std::max(x1, list[i].x + list[i].width);
        y1 = std::max(y1, list[i].y + list[i].height);
    }
    m_input->setScreen(x0, y0, x1 - x0, y1 - y0);
}

void SystemEventSink::postMouse(const MouseEvent &event)
{
    if (m_log)
        m_log->logMouse(event);
    // What the pen carries alone does not go the other way as well: the
    // pointer would get each move twice.
    const bool penAlone = event.pen && event.pen->post(event);
    if (!penAlone) {
        if (m_input) {
            // While the pen is in proximity it puts the pointer where the
            // event is; otherwise the pointer moves by the difference.
            const bool penPlaces = event.pen && event.pen->state().inProximity;
            const bool moves = !penPlaces && event.type != kEventTabletPointer && event.type != kEventTabletProximity;
            // The extent is read at each move (a few displays, nothing
            // allocated), so a changed layout needs no callback whose
            // owner could be gone first.
            if (moves)
                takeScreen();
            m_input->mouse(event, moves ? pointerLocation() : PointerLocation{}, moves);
        } else if (m_x11) {
            m_x11->mouse(event);
        }
    }
    if (event.type != kEventTabletPointer) {
        m_last.x = event.x;
        m_last.y = event.y;
    }
}

void SystemEventSink::postScroll(const ScrollEvent &event)
{
    if (m_log)
        m_log->logScroll(event);
    if (m_input)
        m_input->scroll(event, desktopNaturalScrolling());
    else if (m_x11)
        m_x11->scroll(event);
}

void SystemEventSink::postKey(const KeyEvent &event, int64_t pid)
{
    if (m_log)
        m_log->logKey(event, pid, pointerLocation());
    // Neither way has per-process delivery; a key for a process goes to the
    // focus, which is where the front process's window is.
    if (m_input)
        m_input->key(event);
    else if (m_x11)
        m_x11->key(event);
}

void SystemEventSink::postSystemKey(const SystemKeyEvent &event)
{
    if (m_log)
        m_log->logSystemKey(event, pointerLocation());
    if (m_input)
        m_input->systemKey(event);
    else if (m_x11)
        m_x11->systemKey(event);
}

int SystemEventSink::letGoOfWhatOthersLeftHeld()
{
    // With the program's uinput keyboard and pointer, what the XTest
    // devices hold is no program's of ours.
    if (m_input || !m_x11)
        return 0;
    constexpr int kNamed = 32;
    LeftHeld gone[kNamed];
    const int count = m_x11->letGoOfOthers(gone, kNamed);
    if (count <= 0)
        return 0;
    const PointerLocation at = pointerLocation();
    QByteArray names;
    for (int i = 0; i < std::min(count, kNamed); ++i) {
        const LeftHeld &g = gone[i];
        if (g.button) {
            names += " button " + QByteArray::number(g.number);
            MouseEvent up;
            up.x = at.x;
            up.y = at.y;
            switch (g.number) {
            case 1: up.type = kEventLeftMouseUp; up.button = 0; break;
            case 3: up.type = kEventRightMouseUp; up.button = 1; break;
            case 2: up.type = kEventOtherMouseUp; up.button = 2; break;
            default: continue; // a wheel's or a side button's: none of ours holds one
            }
            if (m_log)
                m_log->logMouse(up);
        } else {
            names += " key ";
            names += g.name ? QByteArray(g.name) : "0x" + QByteArray::number(g.number, 16);
            const int code = macKeyCodeForKeysym(g.number);
            if (code >= 0 && m_log)
                m_log->logKey(KeyEvent{uint16_t(code), false, 0}, 0, at);
        }
    }
    qWarning("Events: let go of %d key(s) and button(s) that the X server's XTest devices still held, left down by a "
             "program that ended without letting go:%s", count, names.constData());
    return count;
}

PointerLocation SystemEventSink::pointerLocation() const
{
    PointerLocation at;
    if (m_x11 && m_x11->pointer(at))
        return at;
    return m_last;
}

bool SystemEventSink::naturalScrolling() const
{
    // The desktop's setting for mice (the macOS preference of the design has
    // no counterpart here).
    return desktopNaturalScrolling();
}

static std::unique_ptr<EventSink> s_systemSink;
static EventSink *s_sink = nullptr;

EventSink &eventSink()
{
    if (s_sink)
        return *s_sink;
    if (!s_systemSink)
        s_systemSink = std::make_unique<SystemEventSink>();
    return *s_systemSink;
}

void setEventSink(EventSink *sink)
{
    s_sink = sink;
}

} // namespace quill::platform
