/*
 * Stands in for a real event sink: posts go into one ordered list, and questions are answered from
 * values the test sets. The pointer location also follows posted mouse events, so whichever came
 * last, a post or setPointerLocation, decides it.
 */
#pragma once
// An event sink for tests: keeps every posted event in order.

#include "platform/EventSink.h"

#include <vector>

namespace quill::platform {

class RecordingEventSink final : public EventSink
{
public:
    enum class Kind { Mouse, Scroll, Key, SystemKey };
    struct Entry
    {
        // Says which one of the four events below holds the posted data.
        Kind kind;
        MouseEvent mouse;
        ScrollEvent scroll;
        KeyEvent key;
        SystemKeyEvent systemKey;
        // Only postKey fills this in; other entries keep 0.
        int64_t pid = 0;
    };

    void postMouse(const MouseEvent &event) override;
    void postScroll(const ScrollEvent &event) override;
    void postKey(const KeyEvent &event, int64_t pid) override;
    void postSystemKey(const SystemKeyEvent &event) override;
    PointerLocation pointerLocation() const override { return m_pointer; }
    bool naturalScrolling() const override { return m_natural; }
    int letGoOfWhatOthersLeftHeld() override
    {
        // Only counted; the result is 0 whatever was posted.
        ++m_letGoes;
        return 0;
    }

    void setPointerLocation(double x, double y) { m_pointer = {x, y}; }
    void setNaturalScrolling(bool natural) { m_natural = natural; }

    const std::vector<Entry> &events() const { return m_events; }
    // How often the program let go of what others left held.
    int letGoes() const { return m_letGoes; }
    std::vector<MouseEvent> mouseEvents() const;
    // The pointer location, the scrolling setting and the letGoes() count stay.
    void clear() { m_events.clear(); }

private:
    std::vector<Entry> m_events;
    PointerLocation m_pointer;
    bool m_natural = true;
    int m_letGoes = 0;
};

} // namespace quill::platform
