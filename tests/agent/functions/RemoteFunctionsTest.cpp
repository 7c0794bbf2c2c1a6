// The remote's keys, key sets, dial modes and screen lines, with the remote
// behind the device object in slot 0.

#include "ActionFixture.h"

#include "agent/store/AssignmentData.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace quill;
using namespace quill::test;

namespace {

const uint8_t kRemoteMac[6] = {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

class RemoteTest : public ActionTest
{
protected:
    std::shared_ptr<tagRemote_XMLData> remote = std::make_shared<tagRemote_XMLData>();
    tagRemoteAppConfigNode &common = remote->CommonAppConfig;
    uint8_t previous[kRemoteKeyCount] = {};

    void SetUp() override
    {
        ActionTest::SetUp();
        std::strcpy(remote->MacAddr, "M0a0b0c0d0e0f");
        std::memcpy(remote->mac, kRemoteMac, 6);
        for (int i = 0; i < kRemoteKeyCount; ++i)
            remote->DefaultKeys[i].Motid = int16_t(i + 1);
        common.Sets[0].enable = true;
        common.wid = 1;
        for (int m = 0; m < kRemoteRingCount; ++m)
            common.Rings[m].orderid = int16_t(m + 1);
        runner->GetCurrenRemoteFunctionAppConfig(remote.get());
        driver.clear();
    }

    void assign(tagRemoteAppConfigNode &profile, int set, int key, int16_t group, int16_t id, const char *data)
    {
        tagKeyNode &node = profile.Sets[set].Keys[key];
        node.id = group;
        node.Actid = id;
        ASSERT_TRUE(assignment::writeField(node, QString::fromUtf8(data)));
    }

    // One key report with these keys (1-based numbers) down, run as the
    // worker runs it: parse, the front application's profile on a press, keys.
    QString keys(std::initializer_list<int> down)
    {
        TabletDataEX record;
        std::memcpy(record.KeyData.PreKey, previous, sizeof previous);
        for (int k : down)
            record.KeyData.CurKey[k - 1] = 1;
        std::memcpy(previous, record.KeyData.CurKey, sizeof previous);
        trace.clear();
        runner->ParseRemotKeyData(record, remote.get());
        if (runner->m_bRemoteKeyPressed)
            runner->FindRemoteForeAppConfig(remote.get());
        runner->DoRemoteKeys(remote.get(), remote->mac);
        return trace.text();
    }

    QString dial(int16_t direction, int16_t ring = 0)
    {
        trace.clear();
        runner->m_nRingId = ring;
        runner->m_nRingDir = direction;
        runner->FindRemoteForeAppConfig(remote.get());
        runner->DoRemoteRingAction();
        return trace.text();
    }

    QStringList reports()
    {
        QList<QByteArray> sent;
        for (const SentReport &s : sentReports(driver))
            sent << s.report;
        driver.clear();
        return describeRemoteReports(sent);
    }
};

} // namespace

TEST_F(RemoteTest, KeysRunTheirSetsAssignments)
{
    assign(common, 0, 0, 2, 2, "2|Q|q|81:12");
    assign(common, 0, 1, 2, 2, "2|W|w|87:13");
    assign(common, 0, 2, 5, 505, "");

    EXPECT_EQ(keys({1, 2}), QStringLiteral("12v 13v"));
    // Two keys released in one record release both, in key order.
    EXPECT_EQ(keys({}), QStringLiteral("12^ 13^"));
    // One released and one pressed in one record: the release runs first,
    // so no key stays held.
    EXPECT_EQ(keys({1}), QStringLiteral("12v"));
    EXPECT_EQ(keys({3}), QStringLiteral("12^ 55v 24v"));
    // Two released while a third goes down: all three run.
    keys({});
    keys({1, 2});
    EXPECT_EQ(keys({3}), QStringLiteral("12^ 13^ 55v 24v"));
    EXPECT_EQ(keys({}), QStringLiteral("24^ 55^")) << "a chord lets go in the reverse order";

    // Releasing the set key or the dial key does nothing; keys no
    // descriptor carries do nothing either.
    keys({9, 10});
    EXPECT_EQ(keys({}), QString());
    remote->DefaultKeys[4].Motid = 99;
    EXPECT_EQ(keys({5}), QString());

    // A disabled set runs nothing.
    common.Sets[0].enable = false;
    EXPECT_EQ(keys({1}), QString());
}

TEST_F(RemoteTest, AKeyReleasesWithTheProfileOfItsPress)
{
    auto painter = std::make_shared<tagRemoteAppConfigNode>();
    std::strcpy(painter->path, "/usr/bin/painter");
    painter->Sets[0].enable = true;
    painter->wid = 1;
    remote->AppConfigs.insert(QStringLiteral("/usr/bin/painter"), painter);
    assign(common, 0, 0, 2, 2, "2|Q|q|81:12");
    assign(*painter, 0, 0, 2, 2, "2|W|w|87:13");

    driver.workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(keys({1}), QStringLiteral("12v"));
    // The painter comes to the front and a report looks its profile up.
    driver.workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/painter"));
    runner->FindRemoteForeAppConfig(remote.get());
    EXPECT_EQ(runner->m_pCurRemoteAppConfig, painter.get());
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), painter.get());
    // Key 1 went down under the editor: its release is the editor's.
    EXPECT_EQ(keys({}), QStringLiteral("12^"));
    EXPECT_EQ(keys({1}), QStringLiteral("13v"));
    // A page removes the painter's profile while its key is held.
    remote->AppConfigs.clear();
    painter.reset();
    EXPECT_EQ(keys({}), QStringLiteral("13^"));
}

// A key's release lets go of what its press played, also when its key set,
// its assignment or its remote changed meanwhile.
TEST_F(RemoteTest, AKeyReleasesWhatItsPressPlayedWhateverChangedMeanwhile)
{
    common.Sets[2].enable = true;
    struct Case
    {
        const char *name;
        std::function<QString()> between; // what it plays itself
        QString release;                  // what the release plays
    };
    const Case cases[] = {
        {"the set key steps to another set", [&] { return keys({1, 9}); }, QStringLiteral("12^")},
        {"the key assigned anew",
         [&] {
             assign(common, 0, 0, 2, 2, "2|W|w|87:13");
             return QString();
         },
         QStringLiteral("12^")},
        {"the remote left", [&] {
             trace.clear();
             runner->ReleaseHeldOf(0);
             return trace.text();
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        common.CurSet = 0;
        assign(common, 0, 0, 2, 2, "2|Q|q|81:12");
        assign(common, 2, 0, 2, 2, "2|E|e|69:14");
        EXPECT_EQ(keys({1}), QStringLiteral("12v"));
        const QString between = c.between();
        if (c.release.isEmpty()) {
            EXPECT_EQ(between, QStringLiteral("12^"));
        }
        EXPECT_EQ(keys({}), c.release);
        EXPECT_TRUE(runner->HeldPresses().isEmpty());
    }
}

TEST_F(RemoteTest, TheSetKeyStepsToTheNextEnabledSetAndRewritesTheScreen)
{
    const QString file = env.path() + QStringLiteral("/English.ini");
    {
        QSettings language(file, QSettings::IniFormat);
        language.beginGroup(QStringLiteral("language"));
        language.setValue(QStringLiteral("Actions_break.607"), QStringLiteral("Voice"));
    }
    useLanguageFile(file);
    common.Sets[2].enable = true;
    common.Rings[0].color = 5;
    common.Rings[0].colorbright = 3;
    std::strcpy(common.Sets[0].name, "Paint");
    assign(common, 2, 0, 6, 601, "6|1|Painter|/usr/bin/painter");
    assign(common, 2, 1, 2, 2, "2|Copy|Command+c|16777250:55+67:8");
    assign(common, 2, 2, 2, 2, "2||Command+c|16777250:55+67:8");
    assign(common, 2, 3, 6, 602, "");

    EXPECT_EQ(keys({9}), QStringLiteral("p200 p200 p2000 p2000 p2000 p2000 p2000 p2000 p2000 p2000"));
    EXPECT_EQ(common.CurSet, 2);
    EXPECT_EQ(reports(), QStringList({"colour 255 165 0", "text 6 1 'Set C'", "text 0 1 'Painter'",
                                      "text 0 2 'Copy'", "text 0 3 ''", "text 0 4 'Voice'", "text 0 5 ''",
                                      "text 0 6 ''", "text 0 7 ''", "text 0 8 ''"}));
    keys({});
    keys({9});
    EXPECT_EQ(common.CurSet, 0);
    EXPECT_EQ(reports().mid(0, 2), QStringList({"colour 255 165 0", "text 6 1 'Paint'"}));

    // Only the current set enabled: the same set is written again.
    common.Sets[2].enable = false;
    keys({});
    keys({9});
    EXPECT_EQ(common.CurSet, 0);
    EXPECT_EQ(reports().size(), 10);
    useLanguageFile(QString());
}

TEST_F(RemoteTest, TheDialKeyStepsThroughTheEnabledModes)
{
    const QString file = env.path() + QStringLiteral("/English.ini");
    {
        QSettings language(file, QSettings::IniFormat);
        language.beginGroup(QStringLiteral("language"));
        language.setValue(QStringLiteral("RemoteRing.1"), QStringLiteral("Scroll"));
        language.setValue(QStringLiteral("RemoteRing.2"), QStringLiteral("Zoom"));
        language.setValue(QStringLiteral("Custom.*#Brush"), QStringLiteral("Brush size"));
    }
    useLanguageFile(file);
    struct Mode
    {
        bool enable;
        int16_t order, id, color, level, speed;
        const char *data;
    };
    const Mode modes[4] = {{true, 1, 1, 2, 3, 3, ""},
                           {false, 2, 2, 0, 1, 1, ""},
                           {true, 3, 2, 3, 2, 5, ""},
                           {true, 4, 4, 1, 1, 2, "4|*#Brush|[|]|0:33|0:30"}};
    for (int m = 0; m < 4; ++m) {
        tagRingNode &ring = common.Rings[m];
        ring.enable = modes[m].enable;
        ring.orderid = modes[m].order;
        ring.id = modes[m].id;
        ring.color = modes[m].color;
        ring.colorbright = modes[m].level;
        ring.speed = modes[m].speed;
        ASSERT_TRUE(assignment::writeField(ring.data, sizeof ring.data, QString::fromUtf8(modes[m].data)));
    }

    // Mode 2 is disabled: from mode 1 the key goes to mode 3, then 4, then 1.
    EXPECT_EQ(keys({10}), QStringLiteral("p200 p200 p200"));
    EXPECT_EQ(common.wid, 3);
    EXPECT_EQ(reports(), QStringList({"colour 0 111 142", "speed 5", "text 6 1 'Zoom'"}));
    keys({});
    keys({10});
    EXPECT_EQ(common.wid, 4);
    EXPECT_EQ(reports(), QStringList({"colour 85 0 54", "speed 2", "text 6 1 'Brush size'"}));
    keys({});
    keys({10});
    EXPECT_EQ(common.wid, 1);

    // Only the current mode enabled: it stays and is sent again.
    common.Rings[2].enable = false;
    common.Rings[3].enable = false;
    keys({});
    driver.clear();
    keys({10});
    EXPECT_EQ(common.wid, 1);
    EXPECT_EQ(reports(), QStringList({"colour 0 28 254", "speed 3", "text 6 1 'Scroll'"}));

    // No mode holds the next order: the mode stays.
    for (int m = 0; m < 4; ++m)
        common.Rings[m].orderid = int16_t(7 + m);
    common.Rings[1].enable = true;
    keys({});
    keys({10});
    EXPECT_EQ(common.wid, 1);
    useLanguageFile(QString());
}

TEST_F(RemoteTest, DialStepsRunTheCurrentModesFunction)
{
    struct Row
    {
        int16_t function;
        int16_t ring;
        int16_t direction;
        const char *data;
        const char *trace;
    };
    const Row rows[] = {
        {1, 0, 1, "", "m6v m6^"},
        {1, 0, -1, "", "m5v m5^"},
        {2, 0, 1, "", "55v 24v p1000 24^ 55^"},
        {2, 1, -1, "", "55v 27v 27^ 55^"},
        // F13 and F14 go to the front application with Option, let go of
        // in the reverse order.
        {3, 0, 1, "", "58v 105v 105^ 58^"},
        {0, 1, -1, "", "58v 107v 107^ 58^"},
        {0, 0, 1, "", ""},   // no built-in answers these
        {3, 1, 1, "", ""},
        {1, 0, 0, "", ""},   // no direction
        {5, 0, 1, "", ""},
        {4, 0, 1, "4|Size|[|]|0:33|0:30+0:56", "30v 56v p1600 56^ 30^"},
        {4, 0, -1, "4|Size|[|]|0:33,0:34|0:30", "33v 33^ 34v 34^ p1600"},
        {4, 0, 1, "3|Size|[|]|0:33|0:30", "p1600"},
        {4, 0, 1, "4|Size|0:33|0:30", "p1600"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.function << " " << r.ring << " " << r.direction << " " << r.data);
        tagRingNode &ring = common.Rings[0];
        ring.enable = true;
        ring.id = r.function;
        ASSERT_TRUE(assignment::writeField(ring.data, sizeof ring.data, QString::fromUtf8(r.data)));
        EXPECT_EQ(dial(r.direction, r.ring), QLatin1String(r.trace));
        EXPECT_TRUE(reports().isEmpty());
    }
    common.Rings[0].enable = false;
    common.Rings[0].id = 1;
    EXPECT_EQ(dial(1), QString());
}

TEST_F(RemoteTest, ModesSetsAndColoursFromOutsideStayInBounds)
{
    common.wid = 77;
    common.CurSet = -3;
    common.Sets[4].enable = true;
    for (tagRingNode &ring : common.Rings) {
        ring.enable = true;
        ring.id = 1;
        ring.color = 99;
        ring.colorbright = -5;
        ring.orderid = -40;
    }
    EXPECT_EQ(dial(1), QStringLiteral("m6v m6^"));
    EXPECT_EQ(common.wid, 1);
    common.wid = -2;
    keys({9});
    EXPECT_EQ(common.wid, 1);
    EXPECT_EQ(common.CurSet, 4);
    EXPECT_EQ(reports().first(), QStringLiteral("colour 170 125 170")); // colour 0 at the medium level
    common.wid = 5;
    common.CurSet = 300;
    keys({});
    keys({10});
    EXPECT_EQ(common.wid, 1);
    EXPECT_EQ(reports().first(), QStringLiteral("colour 170 125 170")); // colour 0 at the medium level
    keys({});
    keys({9});
    EXPECT_GE(common.CurSet, 0);
    EXPECT_LE(common.CurSet, 4);
}

TEST_F(RemoteTest, WithoutADeviceObjectTheModeChangesButNothingIsSent)
{
    CGlobalData::TabletArray[0] = nullptr;
    common.Sets[1].enable = true;
    common.Rings[1].enable = true;
    keys({9});
    keys({});
    keys({10});
    EXPECT_EQ(common.CurSet, 0);
    EXPECT_EQ(common.wid, 2);
    EXPECT_TRUE(reports().isEmpty());
}
