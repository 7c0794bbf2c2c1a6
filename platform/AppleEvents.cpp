/*
 * Sends an event as a D-Bus call to a bus name derived from the target's pid, and turns an
 * incoming call into a handler lookup by class and id. The client resolves the process name on
 * each send, packs the parameters and turns the reply's "errn" back into an error number. The
 * server checks the caller's uid, the signature and the existence of a handler, in that order,
 * before it dispatches. The local pair skips the bus and meets in a mutex-guarded list of started
 * servers. Two replaceable pointers decide which server and client the accessors return.
 */
#include "platform/AppleEvents.h"

#include "common/SanitizerLocks.h"
#include "platform/BusCallers.h"
#include "platform/DBusAppleEvents.h"
#include "platform/LogCategories.h"
#include "platform/Processes.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDebug>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <unistd.h>

namespace quill::platform {

// The shifts 24, 16, 8 and 0 take the top byte first: 0x74624636 gives "tbF6". A zero byte becomes
// a NUL character, so the text has four characters for every code and converts back to the same
// number.
QString fourCharCode(uint32_t code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(static_cast<ushort>((code >> shift) & 0xFF));
    return text;
}

// The lookups below convert their texts here, so an event whose class or id is not four Latin-1
// characters is looked up under 0 instead of being rejected on its own.
uint32_t fourCharCodeValue(const QString &text)
{
    if (text.size() != 4)
        return 0;
    uint32_t code = 0;
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return 0;
        code = code << 8 | c.unicode();
    }
    return code;
}

// Negative status codes travel this way too, cast to unsigned: -1708 is 0xFFFFF954 and becomes the
// bytes 54 F9 FF FF.
QByteArray codeData(uint32_t code)
{
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return data;
}

// Leaves `*code` untouched when it returns false, so a caller's preset value survives data of the
// wrong size.
bool codeFromData(const QByteArray &data, uint32_t *code)
{
    if (data.size() != 4)
        return false;
    uint32_t v = 0;
    // Starts at the last byte, the most significant one. The cast to uint8_t keeps a byte such as
    // 0xF9 from being sign-extended and overwriting the bits above it.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(data[i]);
    *code = v;
    return true;
}

void AppleEventHandlers::install(uint32_t eventClass, uint32_t eventId, Handler handler)
{
    // One handler per class and id: installing again replaces the earlier one.
    m_handlers.insert(qMakePair(eventClass, eventId), std::move(handler));
}

void AppleEventHandlers::remove(uint32_t eventClass, uint32_t eventId)
{
    m_handlers.remove(qMakePair(eventClass, eventId));
}

bool AppleEventHandlers::has(const QString &eventClass, const QString &eventId) const
{
    return m_handlers.contains(qMakePair(fourCharCodeValue(eventClass), fourCharCodeValue(eventId)));
}

// A non-zero status is only returned here; the servers put it into the reply as "errn". What the
// handler wrote into `reply` before failing stays there.
int AppleEventHandlers::dispatch(const AppleEvent &event, AEParams &reply) const
{
    auto it = m_handlers.constFind(qMakePair(fourCharCodeValue(event.eventClass), fourCharCodeValue(event.eventId)));
    if (it == m_handlers.constEnd())
        return errAEEventNotHandled;
    // Copy: the handler may remove itself (a quit event does).
    Handler handler = it.value();
    return handler(event, reply);
}

namespace {

// Hands `reply` to `done` in `context`'s thread once the event loop is back;
// called in that thread.
void handOver(QObject *context, AppleEventClient::ReplyHandler done, const AppleEventReply &reply)
{
    // Queued even though the caller is in the same thread, so `done` cannot run before sendAsync()
    // has returned. With `context` as the receiver, Qt drops the call if that object is destroyed
    // first.
    QMetaObject::invokeMethod(context, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

} // namespace

void AppleEventClient::sendAsync(const QString &processName, const AppleEvent &event, int timeoutMs, QObject *context,
                                 ReplyHandler done)
{
    // The send blocks here for as long as it takes; only the delivery of its reply is deferred.
    handOver(context, std::move(done), send(processName, event, timeoutMs));
}

// ---- In-process doubles ----------------------------------------------------

namespace {

// Servers start and stop on one thread while clients send from others.
QMutex g_localServersLock;

// Built on first use, so a server started during static initialisation finds the list ready.
// Callers hold g_localServersLock while they use it.
QList<LocalAppleEventServer *> &localServers()
{
    static QList<LocalAppleEventServer *> servers;
    return servers;
}

// Set on a local client's own thread, whose events need not wait for
// themselves.
thread_local bool t_inLocalOutbox = false;
// What the thread sanitizer is told the outbox hands over (SanitizerLocks.h).
const char g_outboxHandOver = 0;

// The lock covers only the search. A handler may therefore start or stop servers, or send again,
// without locking the mutex twice; in return, the server found must stay alive until its handler
// has returned. When two servers share a name, the one started first gets the event.
AppleEventReply deliverLocally(const QString &processName, const AppleEvent &event)
{
    AppleEventReply reply;
    LocalAppleEventServer *found = nullptr;
    {
        QMutexLocker locker(&g_localServersLock);
        for (LocalAppleEventServer *server : localServers()) {
            if (server->processName().compare(processName, Qt::CaseInsensitive) == 0) {
                found = server;
                break;
            }
        }
    }
    if (!found) {
        // As the bus client answers when no process has the name.
        reply.error = procNotFound;
        return reply;
    }
    // Asked apart from dispatch(), so that a missing handler leaves `delivered` false, while a
    // handler that itself returns errAEEventNotHandled counts as delivered.
    if (!found->handlers().has(event.eventClass, event.eventId)) {
        reply.error = errAEEventNotHandled;
        return reply;
    }
    reply.delivered = true;
    reply.error = found->handlers().dispatch(event, reply.params);
    // Puts the error into the parameters as the bus server does, so code that reads "errn" sees
    // the same reply from both clients.
    if (reply.error != noErr)
        reply.params.insert(errorKeyword(), codeData(static_cast<uint32_t>(reply.error)));
    return reply;
}

} // namespace

bool LocalAppleEventServer::start()
{
    QMutexLocker locker(&g_localServersLock);
    // A second start must not list the server twice.
    if (!m_started)
        localServers().append(this);
    m_started = true;
    return true;
}

void LocalAppleEventServer::stop()
{
    // Does no harm when the server was never started; the destructor relies on that.
    QMutexLocker locker(&g_localServersLock);
    localServers().removeAll(this);
    m_started = false;
}

LocalAppleEventClient::LocalAppleEventClient() : m_outbox(std::make_unique<QThreadPool>())
{
    // One thread: the server takes the events in the order they were sent.
    m_outbox->setMaxThreadCount(1);
}

LocalAppleEventClient::~LocalAppleEventClient()
{
    waitForSent();
}

void LocalAppleEventClient::waitForSent() const
{
    // A handler running on the outbox's thread may send through this client. Waiting there for the
    // pool to empty would wait for the handler itself and never end.
    if (!t_inLocalOutbox) {
        m_outbox->waitForDone();
        handOverTo(&g_outboxHandOver);
    }
}

AppleEventReply LocalAppleEventClient::send(const QString &processName, const AppleEvent &event, int)
{
    // Lets the events queued by sendAsync() go first, which keeps the sending order even though
    // this one runs on the caller's thread. The timeout is unused: the handler is simply run to
    // its end.
    waitForSent();
    return deliverLocally(processName, event);
}

void LocalAppleEventClient::sendAsync(const QString &processName, const AppleEvent &event, int, QObject *context,
                                      ReplyHandler done)
{
    // The watcher belongs to `context`: the reply reaches its thread, or
    // nobody once it is gone.
    QFutureInterface<AppleEventReply> promise;
    promise.reportStarted();
    auto *watcher = new QFutureWatcher<AppleEventReply>(context);
    // The event goes to the outbox's thread and the reply comes back through
    // Qt's own queues: the hand-overs are marked for the thread sanitizer.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        handOverTo(&g_outboxHandOver);
        // Deferred, because this runs inside the watcher's own signal and the next line still
        // reads its result.
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after the connection is made, so that a future finishing at once cannot be missed.
    watcher->setFuture(promise.future());
    std::function<void()> task = [promise, processName, event]() mutable {
        handOverTo(&g_outboxHandOver);
        // Marks the thread for the time of the handler, which makes waitForSent() return at once
        // for sends nested in it.
        t_inLocalOutbox = true;
        const AppleEventReply reply = deliverLocally(processName, event);
        t_inLocalOutbox = false;
        promise.reportResult(reply);
        // Must come before reportFinished(), which is what lets the waiting thread read the
        // result.
        handOverFrom(&g_outboxHandOver);
        promise.reportFinished();
    };
    // Must come before start(): the task may be running before that call returns.
    handOverFrom(&g_outboxHandOver);
    m_outbox->start(std::move(task));
}

// ---- Session bus -------------------------------------------------------------

const char *const AppleEventWire::kPath = "/com/quillmere/AppleEvents";
const char *const AppleEventWire::kInterface = "com.quillmere.AppleEvents";
const char *const AppleEventWire::kMethod = "Send";

QString AppleEventWire::busName(qint64 pid)
{
    // Process 4321 gets "com.quillmere.pid4321". The letters before the number are needed, since
    // no part of a well-known bus name may begin with a digit.
    return QStringLiteral("com.quillmere.pid%1").arg(pid);
}

namespace {

// A QByteArray inside a variant is marshalled as ay, the one type fromWire() accepts on the other
// side.
QVariantMap toWire(const AEParams &params)
{
    QVariantMap map;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Every value must be data (ay); anything else is dropped with a warning.
AEParams fromWire(const QVariantMap &map)
{
    AEParams params;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One bad value does not fail the event: the handler gets the others and finds this
        // keyword absent.
        if (it.value().userType() == QMetaType::QByteArray)
            params.insert(it.key(), it.value().toByteArray());
        else
            qWarning("Apple Event: ignoring %s, which is not data", qUtf8Printable(it.key()));
    }
    return params;
}

} // namespace

DBusAppleEventServer::DBusAppleEventServer(const QDBusConnection &connection)
    : m_connection(connection), m_allowedUid(getuid())
{
}

DBusAppleEventServer::~DBusAppleEventServer()
{
    stop();
}

// The object is exported before the name is taken, so a caller that sees the name also finds the
// object. If the name cannot be had, the export is undone and a later start() begins afresh.
// Starting twice is harmless.
bool DBusAppleEventServer::start()
{
    if (m_registered)
        return true;
    if (!m_connection.isConnected()) {
        qWarning("Apple Events: no session bus");
        return false;
    }
    if (!m_connection.registerVirtualObject(QLatin1String(AppleEventWire::kPath), this)) {
        qWarning("Apple Events: could not export %s", AppleEventWire::kPath);
        return false;
    }
    const QString name = AppleEventWire::busName(getpid());
    if (!m_connection.registerService(name)) {
        qWarning("Apple Events: could not own %s", qUtf8Printable(name));
        m_connection.unregisterObject(QLatin1String(AppleEventWire::kPath));
        return false;
    }
    m_service = name;
    m_registered = true;
    return true;
}

void DBusAppleEventServer::stop()
{
    if (!m_registered)
        return;
    // The reverse of start(): the name goes first, so nobody is led to an object that is no longer
    // there.
    m_connection.unregisterService(m_service);
    m_connection.unregisterObject(QLatin1String(AppleEventWire::kPath));
    m_service.clear();
    m_registered = false;
}

void DBusAppleEventServer::flush()
{
    // A bus keeps one connection's messages in order: when the daemon has
    // answered a ping, it has every reply sent before it.
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The answer is not looked at: a daemon that stays silent holds up the ending program for two
    // seconds at most.
    m_connection.call(ping, QDBus::Block, 2000);
}

// Describes the interface to bus browsers only; calls are checked in handleMessage() and answer().
// The names and the types, together "ssa{sv}", must be changed along with AppleEventWire and the
// signature check there.
QString DBusAppleEventServer::introspect(const QString &) const
{
    return QStringLiteral(
        "<interface name=\"com.quillmere.AppleEvents\">"
        "<method name=\"Send\">"
        "<arg name=\"eventClass\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"eventId\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"parameters\" type=\"a{sv}\" direction=\"in\"/>"
        "<arg name=\"reply\" type=\"a{sv}\" direction=\"out\"/>"
        "</method></interface>");
}

// Returning false leaves the message to Qt. True promises a reply, which answer() sends on each of
// its paths, possibly after this has returned. An empty interface is accepted because D-Bus lets a
// caller omit it.
bool DBusAppleEventServer::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage || message.member() != QLatin1String(AppleEventWire::kMethod)
        || (!message.interface().isEmpty() && message.interface() != QLatin1String(AppleEventWire::kInterface)))
        return false;

    // The session bus admits only this user's processes, but a server that
    // drives devices checks for itself who is asking: the caller's uid is
    // asked of the bus once per connection, without blocking.
    const QDBusConnection bus(connection);
    // The connection and the message are captured by value, since the uid may arrive after this
    // function has ended.
    BusCallers::of(bus).whenKnown(message.service(), this, [this, bus, message](std::optional<uint> uid) {
        answer(bus, message, uid);
    });
    return true;
}

void DBusAppleEventServer::answer(const QDBusConnection &connection, const QDBusMessage &message,
                                  std::optional<uint> uid)
{
    // A caller whose uid could not be found out is refused like one of another user.
    if (!uid || *uid != m_allowedUid) {
        if (BusCallers::of(connection).firstRefusal(message.service()))
            qWarning("Apple Events: refusing a caller of another user (%s)", qUtf8Printable(message.service()));
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("caller of another user")));
        return;
    }
    // Guarantees the three arguments that are indexed below, and their types.
    if (message.signature() != QLatin1String("ssa{sv}")) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                 QStringLiteral("expected (s eventClass, s eventId, a{sv} parameters)")));
        return;
    }
    const QList<QVariant> args = message.arguments();
    AppleEvent event{args[0].toString(), args[1].toString(), fromWire(qdbus_cast<QVariantMap>(args[2]))};
    // Answered with a D-Bus error, not a reply carrying "errn", so the sender sees the event as
    // not delivered.
    if (!m_handlers.has(event.eventClass, event.eventId)) {
        connection.send(message.createErrorReply(QStringLiteral("com.quillmere.AppleEvents.Error.EventNotHandled"),
                                                 QStringLiteral("no handler for %1/%2").arg(event.eventClass, event.eventId)));
        return;
    }
    AEParams reply;
    int status = m_handlers.dispatch(event, reply);
    // Replaces any "errn" the handler wrote itself: the returned status wins.
    if (status != noErr)
        reply.insert(errorKeyword(), codeData(static_cast<uint32_t>(status)));
    connection.send(message.createReply(QVariant::fromValue(toWire(reply))));
}

DBusAppleEventClient::DBusAppleEventClient(const QDBusConnection &connection, bool processEventsWhileWaiting)
    : m_connection(connection), m_processEvents(processEventsWhileWaiting)
{
}

namespace {

// The names whose process was missing at the last call to them: one line
// says a process is gone and one that it is back, not one per call (while
// no driver runs, the agent calls it again and again).
QMutex g_missingLock;
QSet<QString> g_missing;

// The pid a call to `processName` goes to: its first process, or 0 when
// none runs.
qint64 processToCall(const QString &processName)
{
    const QList<ProcessInfo> found = processes().findByName(processName);
    const QString key = processName.toCaseFolded();
    bool changed = false;
    {
        SanitizedLocker<QMutex> lock(&g_missingLock);
        if (!found.isEmpty())
            changed = g_missing.remove(key);
        else if ((changed = !g_missing.contains(key)))
            g_missing.insert(key);
    }
    if (changed && found.isEmpty())
        qWarning("Apple Events: no process named %s: calls to it fail until one runs", qUtf8Printable(processName));
    else if (changed)
        qCInfo(lcPlatform, "Apple Events: a process named %s runs again", qUtf8Printable(processName));
    return found.isEmpty() ? 0 : found.first().pid;
}

AppleEventReply noProcessNamed()
{
    AppleEventReply reply;
    reply.error = procNotFound;
    return reply;
}

QDBusMessage sendCall(qint64 pid, const AppleEvent &event)
{
    QDBusMessage call = QDBusMessage::createMethodCall(AppleEventWire::busName(pid), QLatin1String(AppleEventWire::kPath),
                                                       QLatin1String(AppleEventWire::kInterface),
                                                       QLatin1String(AppleEventWire::kMethod));
    // The order must match "ssa{sv}". Wrapping the map in a variant makes it a single argument.
    call << event.eventClass << event.eventId << QVariant::fromValue(toWire(event.params));
    return call;
}

// Only D-Bus's NoReply becomes errAETimeout. Other failures, such as a refused caller, a bus name
// nobody owns or a reply of the wrong type, are reported as errAEEventNotHandled, with the
// difference visible in the log alone.
AppleEventReply replyOf(const QDBusMessage &answer, qint64 pid, const AppleEvent &event)
{
    AppleEventReply reply;
    if (answer.type() != QDBusMessage::ReplyMessage || answer.signature() != QLatin1String("a{sv}")) {
        qWarning("Apple Events: %s/%s to %lld failed: %s", qUtf8Printable(event.eventClass),
                 qUtf8Printable(event.eventId), static_cast<long long>(pid), qUtf8Printable(answer.errorMessage()));
        reply.error = answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ? errAETimeout
                                                                                                : errAEEventNotHandled;
        return reply;
    }
    reply.delivered = true;
    reply.params = fromWire(qdbus_cast<QVariantMap>(answer.arguments().value(0)));
    auto errn = reply.params.constFind(errorKeyword());
    uint32_t code = 0;
    // The bytes 54 F9 FF FF give 0xFFFFF954, which the cast turns back into -1708. An "errn" that
    // is not four bytes long leaves the error at 0 but stays in the parameters.
    if (errn != reply.params.constEnd() && codeFromData(errn.value(), &code))
        reply.error = static_cast<int>(code);
    return reply;
}

} // namespace

AppleEventReply DBusAppleEventClient::send(const QString &processName, const AppleEvent &event, int timeoutMs)
{
    const qint64 pid = processToCall(processName);
    if (!pid)
        return noProcessNamed();
    return sendToPid(pid, event, timeoutMs);
}

void DBusAppleEventClient::sendAsync(const QString &processName, const AppleEvent &event, int timeoutMs,
                                     QObject *context, ReplyHandler done)
{
    const qint64 pid = processToCall(processName);
    if (!pid) {
        handOver(context, std::move(done), noProcessNamed());
        return;
    }
    // The watcher is a child of `context` and dies with it, which is how a reply for a destroyed
    // receiver gets dropped. The pid and the event are kept for the log line of a failed call.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(sendCall(pid, event), timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [pid, event, done = std::move(done)](QDBusPendingCallWatcher *call) {
                         call->deleteLater();
                         done(replyOf(call->reply(), pid, event));
                     });
}

// With BlockWithGui an event loop runs during the wait, so timers, input and incoming events may
// be handled before this returns; such a caller must expect to be re-entered.
AppleEventReply DBusAppleEventClient::sendToPid(qint64 pid, const AppleEvent &event, int timeoutMs)
{
    const QDBusMessage answer =
        m_connection.call(sendCall(pid, event), m_processEvents ? QDBus::BlockWithGui : QDBus::Block, timeoutMs);
    return replyOf(answer, pid, event);
}

namespace {
// Neither pointer owns its object: whoever sets one must keep the object alive and set null, which
// brings the bus one back, before destroying it.
AppleEventServer *g_server = nullptr;
AppleEventClient *g_client = nullptr;
} // namespace

AppleEventServer &appleEventServer()
{
    // Never destroyed, like the bus connection it serves on.
    static auto *busServer = new DBusAppleEventServer;
    // The bus server is constructed on the first call even when another one is set, but nothing is
    // registered on the bus until its start().
    return g_server ? *g_server : *busServer;
}

void setAppleEventServer(AppleEventServer *server)
{
    g_server = server;
}

AppleEventClient &appleEventClient()
{
    static auto *busClient = new DBusAppleEventClient;
    return g_client ? *g_client : *busClient;
}

void setAppleEventClient(AppleEventClient *client)
{
    g_client = client;
}

} // namespace quill::platform
