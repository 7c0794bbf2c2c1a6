/*
 * Posts compositor calls to a worker object on one thread, whose event loop runs them in the order
 * they were posted. Each answer is posted on to a receiver object on the application's thread,
 * except when askAndWait() gets it in time and runs the callback itself. turn() builds its call
 * from the rotation functions and hands it to ask(). The destructor stops the thread before it
 * deletes either object.
 */
#include "platform/CompositorCalls.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

#include <condition_variable>
#include <mutex>

namespace quill::platform {

namespace {

// One waited-for call: the answer, or the waiter's leave to deliver it later.
struct Waited
{
    // Guards the fields below, so that waiter and worker agree on which of them runs the callback.
    std::mutex lock;
    std::condition_variable answeredNow;
    bool answered = false;
    bool waiterGone = false;
    CompositorAnswer answer;
};

void deliver(QObject *receiver, CompositorCalls::Done done, CompositorAnswer answer)
{
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done), answer = std::move(answer)] { done(answer); }, Qt::QueuedConnection);
}

} // namespace

CompositorCalls::CompositorCalls() : m_worker(std::make_unique<QObject>()), m_receiver(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("compositor calls"));
    m_worker->moveToThread(&m_thread);
    // Answers go to the main thread's loop, whichever thread made the service.
    if (QCoreApplication *app = QCoreApplication::instance())
        m_receiver->moveToThread(app->thread());
    m_thread.start();
}

CompositorCalls::~CompositorCalls()
{
    // Queued calls that still get their turn see the flag and skip their work; the wait lasts
    // until the call in hand returns.
    m_ending = true;
    m_thread.quit();
    m_thread.wait();
    // The calls not begun go with their object; answers posted to the
    // receiver go with it.
    m_worker.reset();
    m_receiver.reset();
}

void CompositorCalls::ask(Call call, Done done)
{
    QObject *receiver = m_receiver.get();
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, call = std::move(call), done = std::move(done), receiver]() mutable {
            if (!m_ending)
                deliver(receiver, std::move(done), call());
        },
        Qt::QueuedConnection);
}

bool CompositorCalls::askAndWait(Call call, int timeoutMs, Done done)
{
    // Shared with the queued call, which may outlast this function after a timeout; `done` is
    // copied into it, as either side may have to run it.
    auto waited = std::make_shared<Waited>();
    QObject *receiver = m_receiver.get();
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, call = std::move(call), done, receiver, waited]() mutable {
            if (m_ending)
                return;
            // Made without the lock, so the waiter can time out while the compositor is slow.
            CompositorAnswer answer = call();
            std::unique_lock<std::mutex> hold(waited->lock);
            if (waited->waiterGone) {
                hold.unlock();
                deliver(receiver, std::move(done), std::move(answer));
                return;
            }
            waited->answer = std::move(answer);
            waited->answered = true;
            waited->answeredNow.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> hold(waited->lock);
    if (!waited->answeredNow.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return waited->answered; })) {
        waited->waiterGone = true;
        return false;
    }
    const CompositorAnswer answer = std::move(waited->answer);
    hold.unlock();
    done(answer);
    return true;
}

bool CompositorCalls::turn(RotationWay way, const std::vector<DisplayRecord> &layout, uint32_t id, int degrees,
                           bool readBack, Done done)
{
    // Negative and larger turns pass: -90 and 450 both leave 0, while 45 is refused.
    if (degrees % 90 != 0) {
        qWarning("Displays: %d degrees is not a quarter turn; display %u stays as it is", degrees, id);
        return false;
    }
    const auto display = std::find_if(layout.begin(), layout.end(), [id](const DisplayRecord &d) { return d.info.id == id; });
    if (display == layout.end()) {
        qWarning("Displays: no display %u to turn", id);
        return false;
    }
    // The record is copied because the layout may be gone when the call runs. True means queued,
    // not turned: after a refusal, or without `readBack`, `done` still runs, with `answered`
    // false.
    ask(
        [way, d = *display, degrees, readBack] {
            CompositorAnswer answer;
            const bool turned = rotateThroughCompositor(way, d, degrees);
            if (turned && readBack) {
                answer.answered = compositorOutputs(way, &answer.outputs);
                if (!answer.answered)
                    qWarning("Displays: the compositor does not say how display %u is turned now", d.info.id);
            }
            return answer;
        },
        std::move(done));
    return true;
}

CompositorCalls::Call CompositorCalls::outputsOf(RotationWay way, bool quiet)
{
    return [way, quiet] {
        CompositorAnswer answer;
        answer.answered = compositorOutputs(way, &answer.outputs, quiet);
        return answer;
    };
}

} // namespace quill::platform
