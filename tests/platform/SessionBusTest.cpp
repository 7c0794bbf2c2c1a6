/*
 * Runs clients, servers and observers against each other inside the test process, over a private
 * message bus or through the local pair that needs none. A notification goes from one connection
 * through the bus to observers picked by name and object. An event names a class and an ID as
 * four-character codes, runs the handler installed for that pair, and brings back its status and
 * items. One shared check of order and late replies is run over both transports, so that they stay
 * interchangeable.
 */
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/Processes.h"
#include "support/CapturedLog.h"
#include "support/PrivateBus.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quill;
using namespace quill::platform;

// The text reads from the highest byte down, while the data form starts with the lowest:
// 0x74624636 is "tbF6" as text but 36 46 62 74 as bytes.
TEST(FourCharCodes, TravelAsTextAndAsLittleEndianData)
{
    EXPECT_EQ(fourCharCode(0x74624636), QStringLiteral("tbF6"));
    EXPECT_EQ(fourCharCodeValue(QStringLiteral("tbF6")), 0x74624636u);
    // The last byte, 0x10, is a control character and not a letter, and must survive the trip
    // through text too.
    EXPECT_EQ(fourCharCodeValue(fourCharCode(0x74624610)), 0x74624610u);
    // Text that is not four characters long gives 0, and data of three bytes is refused below.
    EXPECT_EQ(fourCharCodeValue(QStringLiteral("tbF")), 0u);
    EXPECT_EQ(codeData(0x74624636), QByteArray("\x36\x46\x62\x74", 4));
    uint32_t code = 0;
    EXPECT_TRUE(codeFromData(QByteArray("\x4b\x4f\x72\x74", 4), &code));
    EXPECT_EQ(code, 0x74724F4Bu); // 'trOK'
    EXPECT_FALSE(codeFromData(QByteArray("\x4b\x4f\x72", 3), &code));
}

TEST(SessionBus, NotificationsReachObserversOfTheirNameAndObject)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Two connections, so that what is posted has to cross the bus to be observed.
    DBusNotificationCenter poster(bus.connect());
    DBusNotificationCenter observer(bus.connect());

    // An empty object name matches every sender object, so the first observer should get both
    // OnTest posts and the second only the one from QuillmereDriver.
    QList<Notification> any, fromDriver;
    observer.addObserver(QStringLiteral("OnTest"), QString(), [&](const Notification &n) { any << n; });
    observer.addObserver(QStringLiteral("OnTest"), QStringLiteral("QuillmereDriver"),
                         [&](const Notification &n) { fromDriver << n; });
    QCoreApplication::processEvents();

    // The length is given because the third byte is zero: without it the array would end after two
    // bytes.
    const QByteArray report("\x02\xA0\x00\x10", 4);
    poster.post(QStringLiteral("OnTest"), QStringLiteral("QuillmereAgent"),
                {{QStringLiteral("ProductID"), QStringLiteral("21004")}, {QStringLiteral("Count"), 7}});
    poster.post(QStringLiteral("OnOther"), QStringLiteral("QuillmereDriver"));
    // The poster cannot name another sender: the bus says who it was.
    poster.post(Notification{QStringLiteral("OnTest"), QStringLiteral("QuillmereDriver"),
                             {{QStringLiteral("TabletPacket"), report}}, 1});

    // Delivery needs the event loop, which these waits keep running. The indexes below rely on
    // arrival in the order of posting.
    QTRY_COMPARE_WITH_TIMEOUT(any.size(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fromDriver.size(), 1, 30000);
    EXPECT_EQ(any[0].object, QStringLiteral("QuillmereAgent"));
    EXPECT_EQ(any[0].userInfo.value(QStringLiteral("ProductID")).toString(), QStringLiteral("21004"));
    EXPECT_EQ(any[0].userInfo.value(QStringLiteral("Count")).toString(), QStringLiteral("7")); // as text
    const QVariant packet = fromDriver[0].userInfo.value(QStringLiteral("TabletPacket"));
    // Bytes keep their type across the bus, unlike the number above, which arrives as text.
    EXPECT_EQ(packet.userType(), QMetaType::QByteArray);
    EXPECT_EQ(packet.toByteArray(), report);
    // Both connections belong to this process, so its own pid must replace the 1 that the poster
    // claimed.
    EXPECT_EQ(fromDriver[0].senderPid, QCoreApplication::applicationPid());
    EXPECT_EQ(any[0].senderPid, QCoreApplication::applicationPid());
}

namespace {

// A bus with one server and one client on it. The bus is declared first, so it is destroyed last,
// after both of its users. Starting the server is left to each test, which may first change who is
// allowed to call.
struct ServedBus
{
    test::PrivateBus bus;
    DBusAppleEventServer server{bus.connect()};
    // The server lives in this process: the client must keep the event loop
    // running while it waits.
    DBusAppleEventClient client{bus.connect(), true};

    ServedBus()
    {
        // The two numbers are the codes 'tBcl' and 'tbCt', which the tests below send as text.
        server.handlers().install(0x7442636C, 0x74624374, [](const AppleEvent &event, AEParams &reply) {
            // Returns before the reply is touched, which gives the tests a handler that fails.
            if (!event.params.contains(QStringLiteral("tbCm")))
                return errAEDescNotFound;
            reply.insert(QStringLiteral("tbRC"), codeData(0x74724F4B));
            reply.insert(QStringLiteral("tbCD"), event.params.value(QStringLiteral("tbCD")));
            return noErr;
        });
    }
};

} // namespace

TEST(SessionBus, AppleEventsGetTheirHandlersReply)
{
    ServedBus s;
    ASSERT_TRUE(s.bus.isRunning());
    ASSERT_TRUE(s.server.start());
    // The name is made from the process id, which is how a client that knows only the pid can
    // address the server.
    EXPECT_EQ(s.server.serviceName(), QStringLiteral("com.quillmere.pid%1").arg(getpid()));

    AEParams params{{QStringLiteral("tbCm"), codeData(0x54447667)}, {QStringLiteral("tbCD"), QByteArray("\x01\x02", 2)}};
    AppleEventReply reply = s.client.sendToPid(getpid(), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), params});
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.error, noErr);
    EXPECT_EQ(reply.params.value(QStringLiteral("tbRC")), codeData(0x74724F4B));
    EXPECT_EQ(reply.params.value(QStringLiteral("tbCD")), QByteArray("\x01\x02", 2));

    // A handler's error comes back as the reply's "errn", without its items.
    reply = s.client.sendToPid(getpid(), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), {}});
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.error, errAEDescNotFound);
    EXPECT_FALSE(reply.params.contains(QStringLiteral("tbRC")));

    // No handler, or nobody serving: nothing is delivered.
    EXPECT_FALSE(s.client.sendToPid(getpid(), {QStringLiteral("aevt"), QStringLiteral("quit"), {}}).delivered);
    s.server.stop();
    EXPECT_FALSE(s.client.sendToPid(getpid(), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), params}, 1000).delivered);
}

TEST(SessionBus, AServerRefusesCallersOfAnotherUser)
{
    ServedBus s;
    // The client connects as the user running the test, so any other uid makes it a stranger.
    s.server.setAllowedUid(getuid() + 1);
    ASSERT_TRUE(s.server.start());
    AEParams params{{QStringLiteral("tbCm"), codeData(0x54447667)}};
    test::CapturedLog log;
    for (int i = 0; i < 3; ++i) {
        AppleEventReply reply = s.client.sendToPid(getpid(), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), params});
        EXPECT_FALSE(reply.delivered);
        EXPECT_TRUE(reply.params.isEmpty());
    }
    // The server names a refused caller once, not at every call.
    EXPECT_EQ(log.matching(QStringLiteral("refusing a caller")).size(), 1);
}

TEST(SessionBus, AClientSendsNothingWhenNoProcessHasTheName)
{
    test::PrivateBus bus;
    // No server runs here: the status must come from looking up the program's name.
    DBusAppleEventClient client(bus.connect());
    AppleEventReply reply = client.send(QStringLiteral("NoSuchQuillmereProgram"),
                                        {QStringLiteral("tBcl"), QStringLiteral("tbCt"), {}});
    EXPECT_FALSE(reply.delivered);
    EXPECT_EQ(reply.error, procNotFound);
}

TEST(LocalAppleEvents, ReachTheServerOfTheNameWithoutCase)
{
    LocalAppleEventServer server(QStringLiteral("QuillmereDriver"));
    // The codes 'core' and 'getd', sent as text below.
    server.handlers().install(0x636f7265, 0x67657464, [](const AppleEvent &, AEParams &reply) {
        reply.insert(QStringLiteral("----"), QByteArray("MCaW"));
        return noErr;
    });
    LocalAppleEventClient client;
    // Failures carry the status the bus client gives for them.
    AppleEventReply none = client.send(QStringLiteral("quillmeredriver"), {QStringLiteral("core"), QStringLiteral("getd"), {}});
    // The server exists but has not been started, so its name is not found yet.
    EXPECT_FALSE(none.delivered);
    EXPECT_EQ(none.error, procNotFound);
    server.start();
    AppleEventReply unhandled = client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("aevt"), QStringLiteral("quit"), {}});
    EXPECT_FALSE(unhandled.delivered);
    // Neither failure counts as delivered; only the status tells a missing server from a missing
    // handler.
    EXPECT_EQ(unhandled.error, errAEEventNotHandled);
    AppleEventReply reply = client.send(QStringLiteral("quillmeredriver"), {QStringLiteral("core"), QStringLiteral("getd"), {}});
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.params.value(QStringLiteral("----")), QByteArray("MCaW"));
}

namespace {

// What one client's events came to at a server that echoes each event's tag,
// refusing the tag "refuse": the tags in the order the server took them and
// the replies handed over, by tag.
struct SentInOrder
{
    // Guards the list of taken tags, which the handler may fill from another thread than the one
    // that reads it. The replies need no lock, as they are handed over in the test's own thread.
    QMutex lock;
    QList<QByteArray> taken;
    QMap<QByteArray, AppleEventReply> replies;
    // Declared last and so destroyed first: a reply still on its way finds its context gone before
    // the map it would write to.
    QObject context;

    void serve(AppleEventServer &server)
    {
        server.handlers().install(0x7442636C, 0x74624374, [this](const AppleEvent &event, AEParams &reply) {
            const QByteArray tag = event.params.value(QStringLiteral("tbCD"));
            {
                // Held only for the append, not while the reply is filled.
                QMutexLocker locker(&lock);
                taken << tag;
            }
            reply.insert(QStringLiteral("tbCD"), tag);
            return tag == "refuse" ? errAEDescNotFound : noErr;
        });
    }

    static AppleEvent tagged(const QByteArray &tag)
    {
        return {QStringLiteral("tBcl"), QStringLiteral("tbCt"), {{QStringLiteral("tbCD"), tag}}};
    }

    void sendAsync(AppleEventClient &client, const QByteArray &tag, const char *to = "QuillmereDriver")
    {
        // The tag is captured by value, since the reply arrives after this call has returned.
        client.sendAsync(QLatin1String(to), tagged(tag), 5000, &context,
                         [this, tag](const AppleEventReply &reply) { replies.insert(tag, reply); });
    }

    int takenCount()
    {
        QMutexLocker locker(&lock);
        return taken.size();
    }

    // Events sent without waiting and one waited for between them reach the
    // server in the order they were sent; each reply, a refusal and the
    // failure to find a server are handed over later, in this thread, and
    // nothing to a context that is gone.
    void check(AppleEventClient &client)
    {
        sendAsync(client, "1");
        sendAsync(client, "2");
        sendAsync(client, "refuse");
        EXPECT_TRUE(replies.isEmpty()) << "handed over before the event loop was back";
        const AppleEventReply waited = client.send(QStringLiteral("QuillmereDriver"), tagged("3"), 5000);
        EXPECT_TRUE(waited.delivered);
        EXPECT_EQ(waited.params.value(QStringLiteral("tbCD")), QByteArray("3"));
        sendAsync(client, "4");
        sendAsync(client, "nobody", "NoSuchQuillmereProgram");
        // Five replies: 1, 2, refuse, 4 and nobody. The reply to 3 was returned by the waiting
        // call and never enters the map.
        ASSERT_TRUE(test::spinUntil([&] { return replies.size() == 5; }, 5000));
        {
            QMutexLocker locker(&lock);
            // The refused event still takes its place in the order, while the one for a missing
            // program never reached a server.
            EXPECT_EQ(taken, (QList<QByteArray>{"1", "2", "refuse", "3", "4"}));
        }
        for (const char *tag : {"1", "2", "4"}) {
            SCOPED_TRACE(tag);
            EXPECT_TRUE(replies[tag].delivered);
            EXPECT_EQ(replies[tag].error, noErr);
            EXPECT_EQ(replies[tag].params.value(QStringLiteral("tbCD")), QByteArray(tag));
        }
        EXPECT_EQ(replies["refuse"].error, errAEDescNotFound);
        EXPECT_FALSE(replies["nobody"].delivered);
        EXPECT_EQ(replies["nobody"].error, procNotFound);

        bool handedOver = false;
        {
            // Destroyed at the end of this block, before the event loop runs again, so the reply
            // is sure to come too late for it.
            QObject gone;
            client.sendAsync(QStringLiteral("QuillmereDriver"), tagged("5"), 5000, &gone,
                             [&](const AppleEventReply &) { handedOver = true; });
        }
        // Five tags were taken before, so the sixth shows that the event itself still arrived. The
        // short spin after it gives its reply time to be wrongly handed over.
        ASSERT_TRUE(test::spinUntil([&] { return takenCount() == 6; }, 5000));
        test::spinFor(50);
        EXPECT_FALSE(handedOver);
    }
};

} // namespace

TEST(SessionBus, EventsSentWithoutWaitingArriveInOrderAndTheirRepliesComeLater)
{
    ServedBus s;
    ASSERT_TRUE(s.bus.isRunning());
    ASSERT_TRUE(s.server.start());
    TestProcesses processes;
    // Gives this process the name the events are addressed to, so that the client's lookup leads
    // to the server above.
    processes.running = {{getpid(), QStringLiteral("QuillmereDriver")}};
    setProcesses(&processes);
    SentInOrder sent;
    // Takes the place of the handler installed by the fixture, which would fail these events
    // because they carry no 'tbCm'.
    sent.serve(s.server);
    sent.check(s.client);
    // The list is a local variable, so it must be unset before it goes out of scope. A failed
    // assertion inside the check returns only from there, and this line still runs.
    setProcesses(nullptr);
}

TEST(LocalAppleEvents, EventsSentWithoutWaitingArriveInOrderAndTheirRepliesComeLater)
{
    // The server carries its own name here, so no process list has to be set up.
    LocalAppleEventServer server(QStringLiteral("QuillmereDriver"));
    server.start();
    LocalAppleEventClient client;
    SentInOrder sent;
    sent.serve(server);
    sent.check(client);
}
