#pragma once
// Calls to a Wayland compositor that may take seconds (GNOME's display
// configuration on the session bus, kscreen-doctor as a process): made on a
// thread of their own, one after another in the order they were asked, so
// that the window's thread never waits on a compositor; what each call found
// comes back on the main thread.

#include "platform/DisplayRotation.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace quill::platform {

// What a call learnt: whether the compositor answered, and its outputs as it
// had them at the end of the call.
struct CompositorAnswer
{
    bool answered = false;
    QList<CompositorOutput> outputs;
};

class CompositorCalls
{
public:
    using Call = std::function<CompositorAnswer()>;
    using Done = std::function<void(const CompositorAnswer &)>;

    CompositorCalls();
    // Waits for the call in hand; those not begun are dropped, and no answer
    // is delivered afterwards.
    ~CompositorCalls();
    CompositorCalls(const CompositorCalls &) = delete;
    CompositorCalls &operator=(const CompositorCalls &) = delete;

    // Runs `call` on the calls' thread after every call asked before it, then
    // `done` with its answer on the main thread.
    void ask(Call call, Done done);

    // As ask(), and waits at most `timeoutMs` for the answer: true when it
    // came in time, `done` having run already on this thread; otherwise
    // `done` runs on the main thread once the answer comes.
    bool askAndWait(Call call, int timeoutMs, Done done);

    // Asks the compositor of `way` to turn display `id` of `layout` to
    // `degrees`, then, with `readBack`, for its outputs as they are after it;
    // `done` gets them (a refusal is logged on the way). False, with a log
    // line, where there is no such display or the angle is no quarter turn:
    // nothing is asked then.
    bool turn(RotationWay way, const std::vector<DisplayRecord> &layout, uint32_t id, int degrees, bool readBack,
              Done done);

    // The outputs of the compositor of `way` (the call of most asks);
    // `quiet` as compositorOutputs() takes it.
    static Call outputsOf(RotationWay way, bool quiet = false);

private:
    std::atomic<bool> m_ending{false};
    QThread m_thread;
    std::unique_ptr<QObject> m_worker;   // lives on m_thread
    std::unique_ptr<QObject> m_receiver; // lives on the main thread
};

} // namespace quill::platform
