#pragma once
// Apple Events between the programs of one session: a program serves events
// by class and id; another sends one to a program found by name and waits for
// the reply. Parameters and reply items are keyed by four-character keywords
// and carry the descriptor's data bytes.

#include "common/Bytes.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace quill::platform {

using AEParams = QMap<QString, QByteArray>;

struct AppleEvent
{
    QString eventClass;
    QString eventId;
    AEParams params;
};

// What a send came to. `delivered` is false when nothing reached a handler
// (no such process, no server, refused, timed out); `error` is the handler's
// own result, carried in the reply's "errn".
struct AppleEventReply
{
    bool delivered = false;
    int error = 0;
    AEParams params;
};

// Status codes of the Apple Event Manager that cross the wire.
constexpr int noErr = 0;
constexpr int procNotFound = -600;
constexpr int errAEDescNotFound = -1701;
constexpr int errAEEventNotHandled = -1708;
constexpr int errAETimeout = -1712;

// The keyword under which a reply carries a handler's error (i32).
inline QString errorKeyword() { return QStringLiteral("errn"); }

using quill::fourCC;

// 'tbF6' <-> "tbF6": the four bytes of a code, most significant first, as
// characters (Latin-1).
QString fourCharCode(uint32_t code);
uint32_t fourCharCodeValue(const QString &text); // 0 unless exactly 4 Latin-1 characters
// A code carried as data: its 32-bit number, little-endian.
QByteArray codeData(uint32_t code);
bool codeFromData(const QByteArray &data, uint32_t *code); // false unless exactly 4 bytes

// The handlers a server serves, by event class and id.
class AppleEventHandlers
{
public:
    // Returns the handler's status; a non-zero status goes back as "errn".
    using Handler = std::function<int(const AppleEvent &event, AEParams &reply)>;

    void install(uint32_t eventClass, uint32_t eventId, Handler handler);
    void remove(uint32_t eventClass, uint32_t eventId);
    bool has(const QString &eventClass, const QString &eventId) const;
    // Runs the handler and fills `reply`; errAEEventNotHandled when none is
    // installed for the event.
    int dispatch(const AppleEvent &event, AEParams &reply) const;

private:
    QMap<QPair<uint32_t, uint32_t>, Handler> m_handlers;
};

class AppleEventServer
{
public:
    virtual ~AppleEventServer() = default;
    // Starts serving this process's events; false when it cannot.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Returns once every reply sent so far has left the process (before the
    // program ends, for instance).
    virtual void flush() {}
    AppleEventHandlers &handlers() { return m_handlers; }

protected:
    AppleEventHandlers m_handlers;
};

class AppleEventClient
{
public:
    using ReplyHandler = std::function<void(const AppleEventReply &reply)>;

    virtual ~AppleEventClient() = default;
    // Sends to the first process whose name equals `processName` without
    // regard to case and waits up to `timeoutMs` for the reply.
    virtual AppleEventReply send(const QString &processName, const AppleEvent &event, int timeoutMs = 5000) = 0;
    // Sends as send() does, without waiting: `done` gets the reply, or what
    // the send came to, in the thread of `context` once the reply is in or
    // `timeoutMs` has passed; never before this returns, and not at all when
    // `context` is gone by then. Call it from `context`'s thread, which runs
    // an event loop. A server takes one client's events in the order they
    // were sent, waited for or not. This one waits, for clients that can
    // only wait.
    virtual void sendAsync(const QString &processName, const AppleEvent &event, int timeoutMs, QObject *context,
                           ReplyHandler done);
};

// In-process doubles: servers register under a process name of their
// choosing, and the local client reaches them directly.
class LocalAppleEventServer final : public AppleEventServer
{
public:
    explicit LocalAppleEventServer(const QString &processName) : m_name(processName) {}
    ~LocalAppleEventServer() override { stop(); }
    bool start() override;
    void stop() override;
    const QString &processName() const { return m_name; }

private:
    QString m_name;
    bool m_started = false;
};

// The server takes what the local client sends without waiting on a thread
// of the client's own, one event after the other, as a server in another
// process would; what it sends and waits for it takes on the caller's thread
// once the earlier events are handled.
class LocalAppleEventClient final : public AppleEventClient
{
public:
    LocalAppleEventClient();
    ~LocalAppleEventClient() override; // waits as waitForSent() does
    AppleEventReply send(const QString &processName, const AppleEvent &event, int timeoutMs = 5000) override;
    void sendAsync(const QString &processName, const AppleEvent &event, int timeoutMs, QObject *context,
                   ReplyHandler done) override;
    // Returns once the server has handled every event sent without waiting
    // (their replies may still be on their way).
    void waitForSent() const;

private:
    std::unique_ptr<QThreadPool> m_outbox;
};

// The server and client the program uses: the session bus ones unless a test
// set others.
AppleEventServer &appleEventServer();
void setAppleEventServer(AppleEventServer *server);
AppleEventClient &appleEventClient();
void setAppleEventClient(AppleEventClient *client);

} // namespace quill::platform
