/*
 * Appends each posted event to one list as an Entry whose kind names the event member that was
 * filled, the others staying default-constructed.
 */
#include "platform/RecordingEventSink.h"

namespace quill::platform {

void RecordingEventSink::postMouse(const MouseEvent &event)
{
    Entry e{Kind::Mouse, event, {}, {}, {}, 0};
    m_events.push_back(e);
    // A tablet pointer event is recorded but leaves the location as it was; mouse events of other
    // types move it.
    if (event.type != kEventTabletPointer)
        m_pointer = {event.x, event.y};
}

void RecordingEventSink::postScroll(const ScrollEvent &event)
{
    m_events.push_back(Entry{Kind::Scroll, {}, event, {}, {}, 0});
}

void RecordingEventSink::postKey(const KeyEvent &event, int64_t pid)
{
    m_events.push_back(Entry{Kind::Key, {}, {}, event, {}, pid});
}

void RecordingEventSink::postSystemKey(const SystemKeyEvent &event)
{
    m_events.push_back(Entry{Kind::SystemKey, {}, {}, {}, event, 0});
}

std::vector<MouseEvent> RecordingEventSink::mouseEvents() const
{
    std::vector<MouseEvent> out;
    for (const Entry &e : m_events)
        if (e.kind == Kind::Mouse)
            out.push_back(e.mouse);
    return out;
}

} // namespace quill::platform
