#pragma once
// The login session this program runs in, as the login manager (logind)
// knows it: whether the user works through a remote desktop, and whether
// the session is ending.

#include <QDBusConnection>
#include <QMutex>

#include <optional>

namespace quill::platform {

class LoginSession
{
public:
    virtual ~LoginSession() = default;
    // True when this process's login session is a remote one; false when it
    // is local or nothing can tell.
    virtual bool isRemote() const = 0;
    // True when the session is ending: logind says it is closing (the user
    // logs out), or the session bus the programs meet on is gone. Asked
    // anew at each call.
    virtual bool isEnding() const = 0;
};

// logind's answer for the session of this process's pid (its "Remote"
// property). A session's kind never changes, so the bus is asked once.
class LogindSession final : public LoginSession
{
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus(),
                           QDBusConnection sessionBus = QDBusConnection::sessionBus());
    bool isRemote() const override;
    bool isEnding() const override;

private:
    bool ask() const;
    // logind's path of this process's session; empty when it names none.
    QString sessionPath() const;
    // A property of that session; invalid when it cannot be read.
    QVariant sessionProperty(const QString &path, const QString &name) const;

    QDBusConnection m_bus;
    QDBusConnection m_sessionBus;
    mutable QMutex m_mutex;
    mutable std::optional<bool> m_remote;
};

class TestLoginSession final : public LoginSession
{
public:
    bool isRemote() const override { return remote; }
    bool isEnding() const override { return ending; }
    bool remote = false;
    bool ending = false;
};

LoginSession &loginSession();
void setLoginSession(LoginSession *service); // nullptr restores logind's

} // namespace quill::platform
