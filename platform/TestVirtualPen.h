#pragma once
// A virtual pen for tests: keeps every frame it would have written, so a test
// sees what the kernel would be given without a uinput device.

#include "platform/VirtualPen.h"

#include <vector>

namespace quill::platform {

class TestVirtualPen final : public VirtualPen
{
public:
    explicit TestVirtualPen(const VirtualPenSpec &spec) : VirtualPen(spec), m_spec(spec) { ++s_live; }
    ~TestVirtualPen() override { --s_live; }

    // How many test pens exist now.
    static int live() { return s_live; }

    const VirtualPenSpec &spec() const { return m_spec; }
    // Each frame ends with its SYN_REPORT.
    const std::vector<std::vector<EvdevEvent>> &frames() const { return m_frames; }
    void clear() { m_frames.clear(); }

protected:
    void write(const EvdevEvent *events, int count) override { m_frames.emplace_back(events, events + count); }

private:
    static inline int s_live = 0;
    VirtualPenSpec m_spec;
    std::vector<std::vector<EvdevEvent>> m_frames;
};

} // namespace quill::platform
