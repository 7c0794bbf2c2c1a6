#pragma once
// A virtual keyboard and pointer for tests: keeps every frame it would have
// written, so a test sees what the kernel would be given without uinput.

#include "platform/VirtualInput.h"

#include <vector>

namespace quill::platform {

class TestVirtualInput final : public VirtualInput
{
public:
    // With `absolute`, it has an absolute pointer beside the relative one.
    explicit TestVirtualInput(bool absolute = false) : m_hasAbsolute(absolute) {}

    // Every event written so far, frames one after the other.
    const std::vector<EvdevEvent> &events() const { return m_events; }
    // The same for the absolute pointer.
    const std::vector<EvdevEvent> &absoluteEvents() const { return m_absoluteEvents; }
    // How many write calls there were.
    int writes() const { return m_writes; }
    void clear()
    {
        m_events.clear();
        m_absoluteEvents.clear();
    }

protected:
    void write(const EvdevEvent *events, int count) override
    {
        ++m_writes;
        m_events.insert(m_events.end(), events, events + count);
    }
    bool hasAbsolute() const override { return m_hasAbsolute; }
    void writeAbsolute(const EvdevEvent *events, int count) override
    {
        ++m_writes;
        m_absoluteEvents.insert(m_absoluteEvents.end(), events, events + count);
    }

private:
    std::vector<EvdevEvent> m_events;
    std::vector<EvdevEvent> m_absoluteEvents;
    int m_writes = 0;
    bool m_hasAbsolute;
};

} // namespace quill::platform
