// The road of one remote key press: a simulated remote played to the real
// driver, the agent's packet entry, ring and worker, the executor and the
// key player, with a settings folder whose config.xml gives the remote its
// assignments. What reaches the desktop is read from the event log, what
// reaches the remote from its output reports.

#include "ActionFixture.h"

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/RealDriverFixture.h"
#include "agent/functions/CAction.h"
#include "platform/SystemEventSink.h"
#include "platform/Workspace.h"
#include "support/Spin.h"

#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::devicelink;
using quill::test::hex;
using quill::test::spinUntil;

namespace {

// The factory remote of Template.xml under the remote's device key, with
// key 1 of set A copying, set C enabled, and the dial's first mode scrolling.
bool writeConfig(const QString &path)
{
    QDomDocument config;
    QDomDocument templ;
    QFile base(test::sourcePath(QStringLiteral("tests/agent/devicelink/data/config.xml")));
    QFile templFile(test::sourcePath(QStringLiteral("resources/Template.xml")));
    if (!base.open(QIODevice::ReadOnly) || !templFile.open(QIODevice::ReadOnly) || !config.setContent(&base) ||
        !templ.setContent(&templFile))
        return false;
    QDomElement remote = templ.documentElement().firstChildElement(QStringLiteral("RemoteTemplate"))
                             .firstChildElement(QStringLiteral("Remote"));
    if (remote.isNull())
        return false;
    QDomElement sets = remote.firstChildElement(QStringLiteral("CommonConfig")).firstChildElement(QStringLiteral("K"));
    for (QDomElement set = sets.firstChildElement(); !set.isNull(); set = set.nextSiblingElement()) {
        const int id = set.attribute(QStringLiteral("id")).toInt();
        if (id == 2)
            set.setAttribute(QStringLiteral("enable"), 1);
        if (id != 0)
            continue;
        QDomElement key = set.firstChildElement(QStringLiteral("Key"));
        key.setAttribute(QStringLiteral("id"), 2);
        key.setAttribute(QStringLiteral("Actid"), 2);
        key.appendChild(templ.createTextNode(QStringLiteral("2|Copy|command+c|16777250:55+67:8")));
    }
    QDomElement device = config.createElement(QStringLiteral("M5c1028bd5202"));
    device.appendChild(config.importNode(remote, true));
    config.documentElement().firstChildElement(QStringLiteral("Devices")).appendChild(device);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(config.toByteArray(2)) > 0;
}

struct Window : DeviceLinkReceiver
{
};

class RemoteRoad : public test::RealDriverTest
{
protected:
    Window received;
    platform::TestWorkspace workspace;
    std::unique_ptr<XMLHelp> store;
    PacketWorker worker;
    // The agent posts key strokes itself; its own event log.
    QString agentLogPath;
    std::unique_ptr<platform::SystemEventSink> agentSink;

    DeviceLinkReceiver &window() override { return received; }

    void SetUp() override
    {
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        ASSERT_TRUE(writeConfig(folder + QStringLiteral("/config.xml")));
        QFile::copy(test::sourcePath(QStringLiteral("resources/Template.xml")), folder + QStringLiteral("/Template.xml"));
        store = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"),
                                          folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        store->LoadApplist();
        CGlobalData::ResetPacketRing();
        test::useLanguageFile(test::sourcePath(QStringLiteral("resources/language/English.ini")));
        workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
        platform::setWorkspace(&workspace);
        agentLogPath = env.path() + QStringLiteral("/agent-events.jsonl");
        agentSink = std::make_unique<platform::SystemEventSink>(agentLogPath, false);
        platform::setEventSink(agentSink.get());
        RealDriverTest::SetUp();
        worker = StartPacketWorker(received);
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopPacketWorker(worker));
        RealDriverTest::TearDown();
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            delete CGlobalData::TabletArray[slot];
            CGlobalData::TabletArray[slot] = nullptr;
        }
        test::useLanguageFile(QString());
        platform::setEventSink(nullptr);
        platform::setWorkspace(nullptr);
        CGlobalData::g_pxmlHelp = nullptr;
        CGlobalData::g_Applist.clear();
        CGlobalData::ResetPacketRing();
    }

    // A key and dial report of the remote: keys 1 to 8 in `keys`, 9 and 10
    // in `more`, the dial in `dial`.
    void report(uint8_t keys, uint8_t more, uint8_t dial)
    {
        QByteArray r = hex("02 F0") + QByteArray(30, '\0');
        r[2] = char(keys);
        r[3] = char(more);
        r[7] = char(dial);
        r.replace(12, 6, hex("5c 10 28 bd 52 02"));
        remote->sendInputReport(r);
    }

    // The reports the remote received after the first `from`, described.
    QStringList screen(int from) const
    {
        QStringList out = test::describeRemoteReports(remoteReceived.mid(from));
        out.removeAll(QStringLiteral("other"));
        return out;
    }

    QStringList keyLog() const
    {
        QStringList out;
        for (const QJsonObject &o : test::readEventLog(agentLogPath))
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("key"))
                out << QString::number(o.value(QStringLiteral("keyCode")).toInt()) +
                       (o.value(QStringLiteral("down")).toBool() ? QLatin1Char('v') : QLatin1Char('^'));
        return out;
    }
};

} // namespace

TEST_F(RemoteRoad, AKeyTheSetKeyAndTheDialOfTheRemote)
{
    startWithTabletAndRemote();
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard(); }, 15000));
    ASSERT_TRUE(spinUntil([&] {
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && t->m_pDevicesXMLData && !t->m_pDevicesXMLData->RemoteDataList.isEmpty())
                return true;
        return false;
    }, 15000));

    // Key 1 copies.
    report(0x01, 0, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 4; }, 10000));
    EXPECT_EQ(keyLog(), QStringList({"55v", "8v", "55^", "8^"}));

    // The set key goes to set C and writes its ring colour, name and labels.
    int from = remoteReceived.size();
    report(0, 0x01, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 10; }, 10000));
    QStringList sent = screen(from);
    EXPECT_EQ(sent.mid(0, 3), QStringList({"colour 255 190 255", "text 6 1 'Set C'", "text 0 1 'Zoom In'"}));
    EXPECT_EQ(sent.size(), 10);
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(sent.value(1 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k))) << sent.value(1 + k).toStdString();
    // The next press returns to set A.
    from = remoteReceived.size();
    report(0, 0x01, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 10; }, 10000));
    EXPECT_EQ(screen(from).mid(1, 2), QStringList({"text 6 1 'Set A'", "text 0 1 'Copy'"}));

    // A dial step in the scroll mode: one scroll event.
    report(0, 0, 0x01);
    ASSERT_TRUE(spinUntil([&] { return logOf("scroll").size() == 1; }, 10000));

    // The dial key: the next mode's colour, speed and name.
    from = remoteReceived.size();
    report(0, 0x02, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 3; }, 10000));
    EXPECT_EQ(screen(from), QStringList({"colour 255 0 160", "speed 3", "text 6 1 'Zoom'"}));
    EXPECT_EQ(logOf("scroll").size(), 1u);
}
