// Update checks: version comparison, the service's addresses and replies, the
// replies' effect on the two buttons, and the updater start.

#include "agent/shell/MainWindow.h"
#include "agent/shell/UpdateCheck.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/TestDisplays.h"
#include "support/CapturedLog.h"
#include "support/TempEnvironment.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// compare() is true when the candidate is strictly newer. Dotted parts are compared as numbers
// from the left, so 1.10.0 beats 1.9.9, and a missing part equals 0, so 1.3 and 1.3.0 are the
// same. The build after the dash decides between equal versions: 1.3.5-89 beats 1.3.5-88, but
// 1.3.4-99 does not. A version with build 1 is newer than the same version without a build, and an
// empty candidate is never newer.
TEST(UpdateCompare, VersionsInOrderThenTheBuild)
{
    const struct
    {
        const char *candidate, *current;
        bool newer;
    } cases[] = {
        {"1.3.5-89", "1.3.5-88", true},  {"1.3.6-1", "1.3.5-88", true},  {"1.3.6", "1.3.5-88", true},
        {"1.3.4-99", "1.3.5-88", false}, {"1.3", "1.3.0", false},        {"1.3.0", "1.3", false},
        {"1.3.6", "1.3.5", true},        {"1.10.0", "1.9.9", true},      {"1.3.5.1", "1.3.5", true},
        {"1.3.5", "1.3.5", false},       {"1.3.5-2", "1.3.5-1", true},   {"1.3.5-1", "1.3.5", true},
        {"1.3.5-1", "1.3.6-0", false},   {"2", "1.9", true},             {"", "1.3.5", false},
        {"1.x.6", "1.0.5", true},        {"1.3.5-88", "1.3.5-88", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compare(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer)
            << c.candidate << " against " << c.current;
}

TEST(UpdateService, TheBaseAddressByModeAndLanguage)
{
    const UpdateServiceAddresses a = UpdateServiceAddresses::fromFlags(
        {{QStringLiteral("UpdateServiceUrl"), QStringLiteral("https://r/api/")},
         {QStringLiteral("UpdateServiceTestUrl"), QStringLiteral("https://t/api/")},
         {QStringLiteral("UpdateServiceRegionalUrl"), QStringLiteral("https://rr/api/")},
         {QStringLiteral("UpdateServiceRegionalTestUrl"), QStringLiteral("https://rt/api/")}});
    // The mode is matched by case: "test" still gets the release address, "Test" the test one. The
    // regional pair is for ChineseSimplified; ChineseTraditional gets the general addresses.
    const struct
    {
        const char *mode, *language, *base;
    } cases[] = {
        {"test", "English", "https://r/api/"},       {"Test", "English", "https://t/api/"},
        {"", "ChineseSimplified", "https://rr/api/"}, {"Test", "ChineseSimplified", "https://rt/api/"},
        {"Test", "ChineseTraditional", "https://t/api/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseServiceUrl(a, QString::fromLatin1(c.mode), QString::fromLatin1(c.language)),
                  QString::fromLatin1(c.base))
            << c.mode << " " << c.language;
    // No host of ours stands in where the flags name none.
    const UpdateServiceAddresses unset = UpdateServiceAddresses::fromFlags({{QStringLiteral("UpdateServiceUrl"), QStringLiteral(" ")}});
    // A flag of blanks counts as not set, and the three flags left out do not fall back on another
    // address: all four stay empty.
    for (const QString &base : {unset.release, unset.test, unset.regionalRelease, unset.regionalTest})
        EXPECT_TRUE(base.isEmpty()) << base.toStdString();
}

TEST(UpdateService, RequestsAreHttpsOnlyWithEncodedValues)
{
    EXPECT_EQ(DriverRequestUrl(QStringLiteral("https://u.example/api/"), QStringLiteral("English")).toString(),
              QStringLiteral("https://u.example/api/getLatestDriver?system_sign=Mac&language=English"));
    // The project sign comes from the device: it cannot add keys or a fragment.
    const QUrl firmware = FirmwareRequestUrl(QStringLiteral("https://u.example/api/"), QStringLiteral("A B&x=1#f"));
    // Compared fully encoded, because the default form of toString() may show some characters
    // decoded. The space, "&", "=" and "#" of the sign become %20, %26, %3D and %23, so the whole
    // sign stays one value.
    EXPECT_EQ(firmware.toString(QUrl::FullyEncoded),
              QStringLiteral("https://u.example/api/getLatestFirmware?project_sign=A%20B%26x%3D1%23f"));
    EXPECT_TRUE(firmware.fragment().isEmpty());
    // Refused are other schemes, an empty base, an https address without a host, and a host
    // without a scheme. An empty URL is the sign that no request may be sent.
    for (const char *refused : {"http://u.example/api/", "ftp://u.example/api/", "", "https:///api/", "u.example/api/"}) {
        EXPECT_TRUE(DriverRequestUrl(QString::fromLatin1(refused), QStringLiteral("English")).isEmpty()) << refused;
        EXPECT_TRUE(FirmwareRequestUrl(QString::fromLatin1(refused), QStringLiteral("P")).isEmpty()) << refused;
    }
}

TEST(UpdateService, RepliesCountOnlyWithTheNumber200)
{
    QString latest = QStringLiteral("kept");
    // Four replies that do not count: the code as a string, no code, no JSON, and JSON that is an
    // array. Each returns false and must leave `latest` as it was, which the check after them
    // proves for all four at once.
    EXPECT_FALSE(ParseUpdateReply(R"({"code":"200","data":{"latest-version":"9.9.9"}})", kDriverLatestField, latest));
    EXPECT_FALSE(ParseUpdateReply(R"({"data":{"latest-version":"9.9.9"}})", kDriverLatestField, latest));
    EXPECT_FALSE(ParseUpdateReply("not json", kDriverLatestField, latest));
    EXPECT_FALSE(ParseUpdateReply("[200]", kDriverLatestField, latest));
    EXPECT_EQ(latest, QStringLiteral("kept"));
    EXPECT_TRUE(ParseUpdateReply(R"({"code":200,"message":"ok","data":{"latest-version":"1.3.6-1",
                                     "download-url":"https://elsewhere/x"}})",
                                 kDriverLatestField, latest));
    EXPECT_EQ(latest, QStringLiteral("1.3.6-1"));
    // A reply with code 200 but no version is still a valid one: it returns true and clears
    // `latest`. The driver button relies on this, since an empty version is not newer and so hides
    // it.
    EXPECT_TRUE(ParseUpdateReply(R"({"code":200,"data":{}})", kDriverLatestField, latest));
    EXPECT_TRUE(latest.isEmpty());
    // The firmware reply spells its field with an underscore.
    EXPECT_TRUE(ParseUpdateReply(R"({"code":200,"data":{"latest-version":"14","latest_version":"13"}})",
                                 kFirmwareLatestField, latest));
    // The reply carried both spellings, 14 under the hyphen and 13 under the underscore, so 13
    // shows that the field name passed in decides.
    EXPECT_EQ(latest, QStringLiteral("13"));
}

TEST(UpdateService, TheFirmwareNumberBetweenParentheses)
{
    // The text between the parentheses must be a whole number, sign allowed: "V1.0(12)" gives 12
    // and "(-3)" gives -3. Anything else gives 0: no pair, a pair in the wrong order as in ")(5",
    // or trailing letters as in "(1x)".
    const struct
    {
        const char *text;
        int number;
    } cases[] = {{"V1.0(12)", 12}, {"V1.0", 0}, {"(-3)", -3}, {"abc)", 0}, {"V(1x)", 0}, {")(5", 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(FirmwareNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

// A finished reply with a given body, error and status.
class FakeReply : public QNetworkReply
{
public:
    // The reply is complete as soon as it is built, and no finished signal is sent for it: the
    // tests hand it straight to the window's slot.
    explicit FakeReply(QByteArray body, NetworkError error = NoError)
        : m_body(std::move(body))
    {
        // QIODevice refuses to read from a device that is not open, so the mode is set here in
        // place of a call to open().
        setOpenMode(ReadOnly);
        if (error != NoError)
            setError(error, QStringLiteral("refused"));
        // Any error comes with status 404, so a failed reply is recognisable by its error and by
        // its status.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, error == NoError ? 200 : 404);
        setFinished(true);
    }
    void abort() override {}
    // QIODevice may have moved bytes from readData() into its own buffer. Those already count in
    // m_pos, so the base's number is added to keep them in the total.
    qint64 bytesAvailable() const override { return m_body.size() - m_pos + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Never more than what is left. At the end of the body n is 0, nothing is copied and m_pos
        // stays where it is.
        const qint64 n = qMin(max, qint64(m_body.size()) - m_pos);
        std::memcpy(data, m_body.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_body;
    // Bytes handed out so far, between 0 and the size of m_body.
    qint64 m_pos = 0;
};

// Replies are handed to the window's slots by hand, so the tests of the two buttons need no
// network. One window serves a whole test, and each reply meets the state the one before it left.
class UpdateWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        // The window is destroyed while its displays and notification center are still installed,
        // and before the members it was using.
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
    }
    // isVisibleTo() asks whether the button would be seen when the window is, so the result does
    // not depend on whether the window itself is on the screen.
    bool shown(QPushButton *button) const { return button->isVisibleTo(window.get()); }
    void driverReply(const QByteArray &body, QNetworkReply::NetworkError error = QNetworkReply::NoError)
    {
        QPointer<QNetworkReply> reply = new FakeReply(body, error);
        window->on_GetDriverFinished(reply);
        // No event loop runs here, so a deleteLater() from the slot would stay pending. This
        // carries it out, and the QPointer turns null if the reply was released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(reply.isNull()); // released on every path
    }
    void firmwareReply(const QByteArray &body, QNetworkReply::NetworkError error = QNetworkReply::NoError)
    {
        QPointer<QNetworkReply> reply = new FakeReply(body, error);
        window->on_CheckFirmwareUpdateFinished(reply);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(reply.isNull());
    }
    // The flags are read from a property list under the temporary root, so a test writes them
    // before it asks for a check. A failed ASSERT leaves this helper only; the test itself goes
    // on.
    void writeFlags(const QVariantMap &flags)
    {
        const QString path = env.root() + QStringLiteral("/Applications/Quillmere/.guide/Info.plist");
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::writePropertyList(path, flags));
    }

    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;
};

TEST_F(UpdateWindow, TheDriverReplyShowsTheButtonOnlyForANewerVersion)
{
    QPushButton *button = window->form()->btn_update;
    ASSERT_FALSE(shown(button));
    // Without a bundle version the installed one reads as 1.3.5.
    driverReply(R"({"code":"200","data":{"latest-version":"1.3.6"}})");
    EXPECT_FALSE(shown(button));
    // 1.3.6 against 1.3.5, this time with the number 200, so the button appears. The same version
    // with "200" as a string had no effect.
    driverReply(R"({"code":200,"data":{"latest-version":"1.3.6"}})");
    EXPECT_TRUE(shown(button));
    driverReply("garbled", QNetworkReply::ConnectionRefusedError); // a failure leaves it
    EXPECT_TRUE(shown(button));
    // A valid reply without a version is different from a failure: the empty version is not newer,
    // so the button is hidden again.
    driverReply(R"({"code":200,"data":{}})");
    EXPECT_FALSE(shown(button));
    // A reply larger than 64 KiB is ignored whole.
    QByteArray large = R"({"code":200,"data":{"latest-version":"9.9.9"},"pad":")";
    // A little over 1 MiB, far past the limit. The button is hidden at this point and 9.9.9 would
    // show it, so a reply that was read after all would be noticed.
    large += QByteArray(1024 * 1024, 'x') + "\"}";
    driverReply(large);
    EXPECT_FALSE(shown(button));
    // Hidden automatic updates do not stop a reply already asked for.
    window->onCheckUpdateDriver(true);
    driverReply(R"({"code":200,"data":{"latest-version":"1.3.6"}})");
    EXPECT_TRUE(shown(button));
}

TEST_F(UpdateWindow, TheFirmwareReplyAgainstTheCurrentNumber)
{
    QPushButton *button = window->form()->btn_firmwareupdate;
    const QByteArray latest13 = R"({"code":200,"data":{"latest_version":"13"}})";
    // Keeps 12, the number in the parentheses, as the current one for the replies that follow. It
    // returns true although no address is set and so no request goes out.
    ASSERT_TRUE(window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0(12)")));
    firmwareReply(latest13);
    EXPECT_TRUE(shown(button));
    firmwareReply(R"({"code":"200","data":{"latest_version":"1"}})"); // ignored
    EXPECT_TRUE(shown(button));
    // 12 against 12 is not newer, so an equal number hides the button.
    firmwareReply(R"({"code":200,"data":{"latest_version":"12"}})");
    EXPECT_FALSE(shown(button));
    // Shows the button again, so that the failure that follows has something to hide. The driver
    // button, by contrast, stays as it was after a failure.
    firmwareReply(latest13);
    firmwareReply(QByteArray(), QNetworkReply::HostNotFoundError); // a failure hides it
    EXPECT_FALSE(shown(button));
    // 13 is greater than -3, yet the button must stay hidden: a negative current number is not
    // offered an update.
    window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("(-3)"));
    firmwareReply(latest13);
    EXPECT_FALSE(shown(button));
    // Without parentheses the current number is 0, and 13 against 0 does show the button.
    window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0"));
    firmwareReply(latest13);
    EXPECT_TRUE(shown(button));
    // With automatic updates hidden the reply never shows it.
    window->onCheckUpdateDriver(true);
    EXPECT_FALSE(shown(button));
    firmwareReply(latest13);
    EXPECT_FALSE(shown(button));
}

TEST_F(UpdateWindow, OnlyHttpsAddressesAreAsked)
{
    // Mode "Test" selects the test address, which is plain http, so the request URL comes out
    // empty and the check returns false.
    writeFlags({{QStringLiteral("Mode"), QStringLiteral("Test")},
                {QStringLiteral("UpdateServiceTestUrl"), QStringLiteral("http://127.0.0.1:1/api/")}});
    EXPECT_FALSE(window->CheckUpdateService());
    // The network manager is made when a request is first sent, so a null pointer here means that
    // nothing was asked.
    EXPECT_EQ(window->updateNetwork(), nullptr);
    window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0(1)"));
    EXPECT_EQ(window->updateNetwork(), nullptr);

    // Hidden automatic updates send nothing; showing them again asks no more
    // than the installed version allows (1.3.5 here: no check) and shows no button.
    window->onCheckUpdateDriver(true);
    EXPECT_FALSE(window->CheckUpdateService());
    window->onCheckUpdateDriver(false);
    EXPECT_EQ(window->updateNetwork(), nullptr);
    EXPECT_FALSE(shown(window->form()->btn_update));
    EXPECT_FALSE(shown(window->form()->btn_firmwareupdate));
}

TEST_F(UpdateWindow, WithoutAnUpdateHostNothingIsAskedAndTheLogSaysSoOnce)
{
    quill::test::CapturedLog log;
    EXPECT_FALSE(window->CheckUpdateService());
    // The result is true although nothing was sent, so it must not be read as a sign that a
    // request is under way.
    EXPECT_TRUE(window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0(1)")));
    EXPECT_FALSE(window->CheckUpdateService());
    EXPECT_EQ(window->updateNetwork(), nullptr);
    // Three checks, two for the driver and one for the firmware, share a single line in the log.
    EXPECT_EQ(log.matching(QStringLiteral("no update host")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(shown(window->form()->btn_update));
    EXPECT_FALSE(shown(window->form()->btn_firmwareupdate));
}

TEST_F(UpdateWindow, TheFirmwareCheckChoosesItsAddressWithoutADriverCheck)
{
    // A local port nobody serves: the request fails at once.
    writeFlags({{QStringLiteral("UpdateServiceUrl"), QStringLiteral("https://127.0.0.1:1/api/")}});
    window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0(1)"));
    ASSERT_NE(window->updateNetwork(), nullptr);
    auto *network = window->updateNetwork();
    QNetworkReply *seen = nullptr;
    // Connecting after the request was made is early enough: the signal comes from the event loop,
    // which first runs in the wait below.
    QObject::connect(network, &QNetworkAccessManager::finished, [&](QNetworkReply *r) { seen = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen != nullptr; }, 10000));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->url().toString(), QStringLiteral("https://127.0.0.1:1/api/getLatestFirmware?project_sign=P"));
    EXPECT_FALSE(shown(window->form()->btn_firmwareupdate));

    // The driver check that follows works with the same base address, so the firmware check made
    // first does not get in its way.
    ASSERT_TRUE(window->CheckUpdateService());
    EXPECT_EQ(window->serviceUrl(), QStringLiteral("https://127.0.0.1:1/api/"));
}

TEST_F(UpdateWindow, AnUnansweredRequestIsGivenUpWithItsConnection)
{
    // A service that takes the connection and never says a word.
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted;
    QObject::connect(&service, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        // The sockets belong to the server and are deleted with it.
        while (QTcpSocket *s = service.nextPendingConnection())
            accepted << s;
    });
    // The server speaks no TLS, so the agent's https request connects and then waits for a
    // handshake that is never answered.
    writeFlags({{QStringLiteral("UpdateServiceUrl"), QStringLiteral("https://127.0.0.1:%1/api/").arg(service.serverPort())}});
    // Set before the request is made, so that this request already runs under the short limit.
    window->setUpdateTimeLimit(300);
    window->CheckFirmwareUpdate(QStringLiteral("P"), QStringLiteral("V1.0(1)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !accepted.isEmpty(); }, 10000));
    // Given up: the agent's end of the connection is closed, so the
    // service's end reads its close.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QTcpSocket *s : accepted) {
                // What the agent sent to open the handshake is read and dropped; the state of the
                // socket alone decides the result.
                s->readAll();
                if (s->state() != QAbstractSocket::UnconnectedState)
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_FALSE(shown(window->form()->btn_firmwareupdate));
}

TEST_F(UpdateWindow, TheUpdaterStartsOnceFromTheAgentsFolder)
{
    platform::TestProcesses processes;
    platform::setProcesses(&processes);
    const QString folder = env.path() + QStringLiteral("/agent");
    const QString program = folder + QStringLiteral("/DriverUpdate.app/Contents/MacOS/DriverUpdate");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    QFile stand(program);
    ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    stand.write("#!/bin/sh\n");
    stand.close();
    stand.setPermissions(stand.permissions() | QFileDevice::ExeOwner);

    // No updater in the folder: nothing starts.
    window->setUpdaterFolder(env.path());
    // click() works on a hidden button as long as it is enabled, so no reply has to show it first.
    window->form()->btn_update->click();
    EXPECT_TRUE(processes.starts.isEmpty());
    window->setUpdaterFolder(folder);
    window->form()->btn_update->click();
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts[0].program, program);
    EXPECT_TRUE(processes.starts[0].arguments.isEmpty());
    // An entry with the updater's name in the list of running processes is what makes the window
    // hold back a second start; the count stays at 1 until the list is cleared.
    processes.running.append({5000, QStringLiteral("DriverUpdate")});
    window->form()->btn_update->click(); // still running: not again
    QTest::qWait(50);                // the poll runs on a timer: the window works meanwhile
    EXPECT_EQ(processes.starts.size(), 1);
    processes.running.clear();
    window->form()->btn_update->click(); // ended: it may start again
    EXPECT_EQ(processes.starts.size(), 2);
    // `processes` ends with this test, while the window lives on until TearDown(), so the pointer
    // to it is taken back here.
    platform::setProcesses(nullptr);
}

} // namespace
