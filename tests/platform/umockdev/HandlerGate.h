#pragma once
// The way from a umockdev ioctl handler's signals to the object that answers
// them. Those signals are emitted on umockdev's own thread, so one can be
// running, or be about to start, while the test's thread takes the node away
// and deletes that object. Each call passes the gate; close() shuts it,
// waiting for a call inside, and a call after that answers as a node whose
// device is gone. The gate's state lives as long as the handler object's
// connections, which may outlive the owner.

// GLib names a structure member "signals", a word Qt takes for itself.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <memory>
#include <mutex>
#include <type_traits>

namespace quill::test {

template <typename Owner>
class HandlerGate
{
public:
    explicit HandlerGate(Owner *owner) : m_state(std::make_shared<State>(owner)) {}
    ~HandlerGate() { close(); }
    HandlerGate(const HandlerGate &) = delete;
    HandlerGate &operator=(const HandlerGate &) = delete;

    // Connects `signal` of `handlerObject` to Handler(base, client, owner).
    template <auto Handler>
    void connect(gpointer handlerObject, const char *signal)
    {
        using Result = decltype(Handler(nullptr, nullptr, static_cast<Owner *>(nullptr)));
        GCallback callback;
        if constexpr (std::is_void_v<Result>)
            callback = G_CALLBACK(&notify<Handler>);
        else
            callback = G_CALLBACK(&answer<Handler>);
        g_signal_connect_data(handlerObject, signal, callback, new std::shared_ptr<State>(m_state), &release,
                              GConnectFlags(0));
    }

    // No call reaches the owner from now on.
    void close()
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->owner = nullptr;
    }

private:
    struct State {
        explicit State(Owner *o) : owner(o) {}
        std::mutex lock;
        Owner *owner;
    };
    using Ref = std::shared_ptr<State>;

    static void release(gpointer data, GClosure *) { delete static_cast<Ref *>(data); }

    // A call that is answered (an ioctl, a read or a write).
    template <auto Handler>
    static int answer(UMockdevIoctlBase *base, UMockdevIoctlClient *client, Ref *state)
    {
        std::lock_guard<std::mutex> lock((*state)->lock);
        if (!(*state)->owner) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        return Handler(base, client, (*state)->owner);
    }

    // A notice (a client connected).
    template <auto Handler>
    static void notify(UMockdevIoctlBase *base, UMockdevIoctlClient *client, Ref *state)
    {
        std::lock_guard<std::mutex> lock((*state)->lock);
        if ((*state)->owner)
            Handler(base, client, (*state)->owner);
    }

    Ref m_state;
};

} // namespace quill::test
