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

LogindSession::LogindSession(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool LogindSession::isRemote() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_remote)
        m_remote = ask();
    return *m_remote;
}

bool LogindSession::ask() const
{
    if (!m_bus.isConnected()) {
        qCDebug(lcPlatform) << "no system bus: the login session counts as local";
        return false;
    }
    QDBusMessage byPid = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.freedesktop.login1.Manager"),
                                                        QStringLiteral("GetSessionByPID"));
    byPid << uint(QCoreApplication::applicationPid());
    const QDBusReply<QDBusObjectPath> session = m_bus.call(byPid, QDBus::Block, kReplyTimeoutMs);
    if (!session.isValid()) {
        qCDebug(lcPlatform) << "logind names no session for this process, it counts as local:"
                            << session.error().message();
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kService, session.value().path(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("Remote");
    const QDBusReply<QVariant> remote = m_bus.call(get, QDBus::Block, kReplyTimeoutMs);
    if (!remote.isValid() || remote.value().userType() != QMetaType::Bool) {
        qWarning() << "logind's session" << session.value().path()
                   << "has no usable Remote property; it counts as local";
        return false;
    }
    const bool answer = remote.value().toBool();
    qCDebug(lcPlatform) << "login session" << session.value().path() << (answer ? "is remote" : "is local");
    return answer;
}

LoginSession &loginSession()
{
    static auto *logind = new LogindSession;
    return g_loginSession ? *g_loginSession : *logind;
}

void setLoginSession(LoginSession *service)
{
    g_loginSession = service;
}

} // namespace quill::platform
