#pragma once
// A virtual keyboard and pointer for tests: keeps every frame it would have
// written, so a test sees what the kernel would be given without uinput.

#include "platform/VirtualInput.h"

#include <vector>

namespace quill::platform {

class TestVirtualInput final : public VirtualInput
{
public:
    // Every event written so far, frames one after the other.
    const std::vector<EvdevEvent> &events() const { return m_events; }
    // How many write calls there were.
    int writes() const { return m_writes; }
    void clear() { m_events.clear(); }

protected:
    void write(const EvdevEvent *events, int count) override
    {
        ++m_writes;
        m_events.insert(m_events.end(), events, events + count);
    }

private:
    std::vector<EvdevEvent> m_events;
    int m_writes = 0;
};

} // namespace quill::platform
