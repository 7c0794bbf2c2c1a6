/*
 * Asks logind over the system bus about this process's login session: one call turns the pid into
 * the session's object path, a second reads a property at that path. Both calls block the caller,
 * for up to a second each. Whether the session is remote is kept after the first question, while
 * its ending is looked up anew each time.
 */
#include "platform/LoginSession.h"

#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDebug>

namespace quill::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
constexpr int kReplyTimeoutMs = 1000;

LoginSession *g_loginSession = nullptr;

} // namespace

LogindSession::LogindSession(QDBusConnection bus, QDBusConnection sessionBus)
    : m_bus(std::move(bus)), m_sessionBus(std::move(sessionBus))
{
}

bool LogindSession::isRemote() const
{
    // The lock is held across the bus calls, so a second thread waits for the first one's answer
    // instead of asking too. A failed lookup is kept as well: its false stands for the life of
    // this object.
    QMutexLocker lock(&m_mutex);
    if (!m_remote)
        m_remote = ask();
    return *m_remote;
}

QString LogindSession::sessionPath() const
{
    QDBusMessage byPid = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.freedesktop.login1.Manager"),
                                                        QStringLiteral("GetSessionByPID"));
    byPid << uint(QCoreApplication::applicationPid());
    const QDBusReply<QDBusObjectPath> session = m_bus.call(byPid, QDBus::Block, kReplyTimeoutMs);
    if (!session.isValid()) {
        qCDebug(lcPlatform) << "logind names no session for this process:" << session.error().message();
        return QString();
    }
    return session.value().path();
}

QVariant LogindSession::sessionProperty(const QString &path, const QString &name) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << name;
    const QDBusReply<QVariant> value = m_bus.call(get, QDBus::Block, kReplyTimeoutMs);
    return value.isValid() ? value.value() : QVariant();
}

bool LogindSession::ask() const
{
    if (!m_bus.isConnected()) {
        qCDebug(lcPlatform) << "no system bus: the login session counts as local";
        return false;
    }
    const QString session = sessionPath();
    if (session.isEmpty())
        return false;
    const QVariant remote = sessionProperty(session, QStringLiteral("Remote"));
    // A failed read arrives here as an invalid variant, so it takes this branch too.
    if (remote.userType() != QMetaType::Bool) {
        qWarning() << "logind's session" << session << "has no usable Remote property; it counts as local";
        return false;
    }
    const bool answer = remote.toBool();
    qCDebug(lcPlatform) << "login session" << session << (answer ? "is remote" : "is local");
    return answer;
}

bool LogindSession::isEnding() const
{
    // Tested before the system bus, so a lost session bus means ending even when logind cannot be
    // reached.
    if (!m_sessionBus.isConnected())
        return true;
    if (!m_bus.isConnected())
        return false;
    // A session's state changes: asked each time, which is seldom.
    const QString session = sessionPath();
    // An unreadable state turns into an empty string, which is not "closing", so a failed lookup
    // counts as not ending.
    return !session.isEmpty() && sessionProperty(session, QStringLiteral("State")).toString() == QLatin1String("closing");
}

LoginSession &loginSession()
{
    // Made on the first call, even when a replacement is installed, and never deleted, so it stays
    // usable while the program's statics are destroyed.
    static auto *logind = new LogindSession;
    return g_loginSession ? *g_loginSession : *logind;
}

void setLoginSession(LoginSession *service)
{
    g_loginSession = service;
}

} // namespace quill::platform
