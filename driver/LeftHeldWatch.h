#pragma once
// What a program of ours left held where the driver posts, as it ended
// without its last work (killed, crashed): the X server keeps a key or a
// button posted through XTest down after its program is gone, so every click
// would come with the agent's Ctrl, or the hover would drag with the pen tip
// of a driver that is no more. The driver lets go of it as it starts (what
// the driver before it left) and each time the agent ends (what the agent
// left; one that did its last work left nothing); what the driver holds
// itself at that moment stays down.

namespace quill::driver {

class LeftHeldWatch
{
public:
    // Lets go at once, then watches the agent; on the main thread, before
    // the devices are opened.
    LeftHeldWatch();
    ~LeftHeldWatch();
    LeftHeldWatch(const LeftHeldWatch &) = delete;
    LeftHeldWatch &operator=(const LeftHeldWatch &) = delete;

private:
    int m_agentObserver = 0;
};

} // namespace quill::driver
