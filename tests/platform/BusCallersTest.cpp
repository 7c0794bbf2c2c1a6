// The uid of a bus caller: asked of the bus once per connection, answered
// at once after that, and forgotten when the connection leaves.

#include "platform/BusCallers.h"
#include "support/PrivateBus.h"
#include "support/Spin.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace quill;
using namespace quill::platform;

TEST(BusCallers, AConnectionsUidIsAskedOnceAndForgottenWhenItLeaves)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection server = bus.connect();
    auto caller = std::make_unique<QDBusConnection>(bus.connect());
    const QString name = caller->baseService();
    BusCallers &callers = BusCallers::of(server);
    QObject context;

    // The first calls wait for the bus's answer, in their order.
    QList<int> order;
    std::optional<uint> first;
    for (int i = 0; i < 3; ++i)
        callers.whenKnown(name, &context, [&, i](std::optional<uint> uid) {
            order << i;
            first = uid;
        });
    EXPECT_TRUE(order.isEmpty());
    ASSERT_TRUE(test::spinUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QList<int>{0, 1, 2}));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, uint(::getuid()));

    // After that every call is answered at once: no round trip per call.
    int atOnce = 0;
    for (int i = 0; i < 100000; ++i)
        callers.whenKnown(name, &context, [&](std::optional<uint> uid) { atOnce += uid == first; });
    EXPECT_EQ(atOnce, 100000);
    // Our own connection needs no question at all.
    bool own = false;
    callers.whenKnown(server.baseService(), &context, [&](std::optional<uint> uid) { own = uid == uint(::getuid()); });
    EXPECT_TRUE(own);

    // A refusal is said once while the connection stays.
    EXPECT_TRUE(callers.firstRefusal(name));
    EXPECT_FALSE(callers.firstRefusal(name));

    // A name the bus does not know has no uid and is not kept.
    std::optional<uint> stranger = 7;
    bool answered = false;
    callers.whenKnown(QStringLiteral(":1.99999"), &context, [&](std::optional<uint> uid) {
        stranger = uid;
        answered = true;
    });
    ASSERT_TRUE(test::spinUntil([&] { return answered; }));
    EXPECT_FALSE(stranger.has_value());
    EXPECT_EQ(callers.remembered(), 1);

    // The connection leaves: nothing of it is kept, and its refusal would be
    // said again under a new name.
    const QString connection = caller->name();
    caller.reset();
    QDBusConnection::disconnectFromBus(connection);
    EXPECT_TRUE(test::spinUntil([&] { return callers.remembered() == 0; }));
    EXPECT_TRUE(callers.firstRefusal(name));
}
