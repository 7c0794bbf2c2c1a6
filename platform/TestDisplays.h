#pragma once
// A display layout that tests set by hand. Every change fires the
// reconfiguration callbacks once, synchronously, as the real backends do
// once a change is complete.

#include "platform/Displays.h"

namespace quill::platform {

class TestDisplays final : public Displays
{
public:
    TestDisplays();                                   // one 1920x1080 main display
    explicit TestDisplays(std::vector<DisplayRecord> layout);

    // Shorthand: a display of that geometry, rotation and name, with a
    // generated id and UUID.
    static DisplayRecord display(uint32_t id, double x, double y, double w, double h,
                                 const QString &name = QString(), double rotation = 0);

    void setLayout(std::vector<DisplayRecord> layout); // fires when it differs
    void fireReconfiguration() { fireCallbacks(); }    // fires regardless

    bool rotateDisplay(uint32_t id, int degrees) override;
    int rotateCalls() const { return m_rotateCalls; }

private:
    int m_rotateCalls = 0;
};

} // namespace quill::platform
