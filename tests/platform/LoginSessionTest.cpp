// Whether the login session is a remote one, and whether it ends, asked of
// a stand-in logind on a private bus: the session of this process's pid and
// its Remote and State properties.

#include "platform/LoginSession.h"
#include "support/PrivateBus.h"
#include "support/StandInLogind.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::platform;

namespace {

class LoginSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }
    void serve() { ASSERT_TRUE(logind.serve(bus.connect())); }

    test::PrivateBus bus;
    test::StandInLogind logind;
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
        logind.setRemote(c.remote);
        logind.setKnowsThisProcess(c.knowsThisProcess);
        EXPECT_EQ(LogindSession(bus.connect()).isRemote(), c.expected);
    }
}

TEST_F(LoginSessionTest, ASessionsKindIsAskedOnce)
{
    logind.setRemote(true);
    serve();
    LogindSession session(bus.connect());
    EXPECT_TRUE(session.isRemote());
    const int calls = logind.calls();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(session.isRemote());
    EXPECT_EQ(logind.calls(), calls);
}

TEST_F(LoginSessionTest, WithoutLogindOrABusTheSessionIsLocal)
{
    EXPECT_FALSE(LogindSession(bus.connect()).isRemote()); // nobody serves the name
    EXPECT_FALSE(LogindSession(QDBusConnection(QStringLiteral("never connected"))).isRemote());
}

// A session ends when logind says it closes (the user logs out), asked at
// each call since a session's state changes, or when the session bus the
// programs meet on is gone.
TEST_F(LoginSessionTest, ASessionEndsWhenLogindSaysItClosesOrItsBusIsGone)
{
    serve();
    const struct
    {
        const char *state;
        bool knowsThisProcess;
        bool ending;
    } cases[] = {
        {"active", true, false}, {"online", true, false}, {"closing", true, true}, {"closing", false, false},
    };
    LogindSession session(bus.connect(), bus.connect());
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << (c.knowsThisProcess ? "" : ", not a session of logind's"));
        logind.setState(QString::fromLatin1(c.state));
        logind.setKnowsThisProcess(c.knowsThisProcess);
        EXPECT_EQ(session.isEnding(), c.ending);
    }
    logind.setState(QStringLiteral("active"));
    logind.setKnowsThisProcess(true);
    EXPECT_TRUE(LogindSession(bus.connect(), QDBusConnection(QStringLiteral("never connected"))).isEnding());
    EXPECT_FALSE(LogindSession(QDBusConnection(QStringLiteral("never connected")), bus.connect()).isEnding());
}
