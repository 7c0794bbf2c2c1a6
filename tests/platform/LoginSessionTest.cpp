// Whether the login session is a remote one, asked of a stand-in logind on a
// private bus: the session of this process's pid and its Remote property.

#include "platform/LoginSession.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace quill;
using namespace quill::platform;

namespace {

// Answers GetSessionByPID for this process only, and the Remote property of
// that session. It lives on a thread of its own: the asker blocks on its call.
class StandInLogind : public QDBusVirtualObject
{
public:
    QVariant remote;
    bool knowsThisProcess = true;
    std::atomic<int> calls{0};

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++calls;
        const QString session = QStringLiteral("/org/freedesktop/login1/session/c7");
        if (message.member() == QLatin1String("GetSessionByPID")) {
            const bool ours = message.arguments().value(0).toUInt() == uint(QCoreApplication::applicationPid());
            connection.send(ours && knowsThisProcess
                                ? message.createReply(QVariant::fromValue(QDBusObjectPath(session)))
                                : message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                           QStringLiteral("PID does not belong to any known session")));
            return true;
        }
        if (message.member() == QLatin1String("Get") && message.path() == session
            && message.arguments().value(0).toString() == QLatin1String("org.freedesktop.login1.Session")
            && message.arguments().value(1).toString() == QLatin1String("Remote")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(remote))));
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }
};

class LoginSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        thread.start();
    }
    void TearDown() override
    {
        if (served)
            served->unregisterObject(QStringLiteral("/org/freedesktop/login1"), QDBusConnection::UnregisterTree);
        thread.quit();
        thread.wait();
    }
    void serve()
    {
        logind->moveToThread(&thread);
        served = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(served->registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(served->registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), logind.get(),
                                                  QDBusConnection::SubPath));
    }

    test::PrivateBus bus;
    QThread thread;
    std::unique_ptr<StandInLogind> logind = std::make_unique<StandInLogind>();
    std::unique_ptr<QDBusConnection> served;
};

} // namespace

TEST_F(LoginSessionTest, TheSessionOfThisProcessSaysWhetherItIsRemote)
{
    const struct
    {
        const char *name;
        QVariant remote;
        bool knowsThisProcess;
        bool expected;
    } cases[] = {
        {"remote", QVariant(true), true, true},
        {"local", QVariant(false), true, false},
        {"not a session of logind's", QVariant(true), false, false},
        {"a property of another type", QVariant(QStringLiteral("yes")), true, false},
    };
    serve();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The stand-in reads these only while it answers a call made below.
        logind->remote = c.remote;
        logind->knowsThisProcess = c.knowsThisProcess;
        EXPECT_EQ(LogindSession(bus.connect()).isRemote(), c.expected);
    }
}

TEST_F(LoginSessionTest, ASessionsKindIsAskedOnce)
{
    logind->remote = true;
    serve();
    LogindSession session(bus.connect());
    EXPECT_TRUE(session.isRemote());
    const int calls = logind->calls;
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(session.isRemote());
    EXPECT_EQ(logind->calls, calls);
}

TEST_F(LoginSessionTest, WithoutLogindOrABusTheSessionIsLocal)
{
    EXPECT_FALSE(LogindSession(bus.connect()).isRemote()); // nobody serves the name
    EXPECT_FALSE(LogindSession(QDBusConnection(QStringLiteral("never connected"))).isRemote());
}
