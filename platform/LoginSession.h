#pragma once
// The login session this program runs in, as the login manager (logind)
// knows it: whether the user works through a remote desktop.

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
};

// logind's answer for the session of this process's pid (its "Remote"
// property). A session's kind never changes, so the bus is asked once.
class LogindSession final : public LoginSession
{
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus());
    bool isRemote() const override;

private:
    bool ask() const;

    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    mutable std::optional<bool> m_remote;
};

class TestLoginSession final : public LoginSession
{
public:
    bool isRemote() const override { return remote; }
    bool remote = false;
};

LoginSession &loginSession();
void setLoginSession(LoginSession *service); // nullptr restores logind's

} // namespace quill::platform
