#pragma once
// A settings folder of the test's own for the tablet-profile tests: a
// config.xml, a Template.xml and an apps folder in a temporary directory, a
// store on them, and helpers to load and compare device records.

#include "agent/store/DevicesXMLData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quill::test {

// Counts the files a store puts in place, so that a test can tell "not
// rewritten" from "rewritten with the same bytes".
class CountingStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    int commits = 0;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        ++commits;
        return XMLHelp::CommitFile(path, bytes);
    }
};

constexpr char kDeviceKey[] = "M0123456789ab";

// One profile element's children: both pens, eight keys, colour, TablePC.
// `seed` varies the values so that profiles can be told apart.
inline QString profileChildren(int seed)
{
    const QString curve = QStringLiteral("p0=\"0\" px=\"0.5\" py=\"0.5\" p2=\"1\"");
    const QString other = QStringLiteral("<OtherFeatures HoverClick=\"0\" PressHold=\"0\" Speed=\"5\" Duration=\"5\" Distance=\"3\"/>");
    QString keys;
    for (int i = 0; i < 8; ++i)
        keys += QStringLiteral("<K%1 id=\"2\" Actid=\"2\" Motid=\"%2\" Show=\"1\">2|key%3|k|75:40</K%1>")
                    .arg(i).arg(i + 1).arg(seed * 10 + i);
    return QStringLiteral(
               "<LargePen Tilt=\"1\"><PenBtn0 id=\"7\" Actid=\"7\"/><PenBtn1 id=\"1\" Actid=\"103\"/>"
               "<PenBtn2 id=\"1\" Actid=\"102\"/><PenBtn3 id=\"2\" Actid=\"2\">2|pen%1|z|90:6</PenBtn3>"
               "<Pen %2/><Erase %2/>%3</LargePen>"
               "<ThinPen Tilt=\"1\"><PenBtn0 id=\"7\" Actid=\"7\"/><PenBtn2 id=\"1\" Actid=\"102\"/>"
               "<PenBtn3 id=\"1\" Actid=\"103\"/><Pen %2/><Erase %2/>%3</ThinPen>"
               "<K>%4</K><color id=\"%1\" colorbright=\"3\"/><TablePC>0</TablePC>")
        .arg(seed)
        .arg(curve, other, keys);
}

// A template file with the App template of every tablet type; `appExtra` is
// added to each App template (to tell the templates apart).
inline QString templateXml()
{
    auto one = [](const char *name, const char *group, int seed) {
        return QStringLiteral("<%1><%2 name=\"\" notes=\"\" displayname=\"\"><Capabilities/><Preferences/>"
                              "<DefaultApp>%3</DefaultApp><CommonApp>%3</CommonApp><Apps/></%2>"
                              "<App><path/>%4</App></%1>")
            .arg(QLatin1String(name), QLatin1String(group), profileChildren(0), profileChildren(seed));
    };
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Templates>")
           + one("TabletTemplate", "Tablet", 1) + one("PenTabletBriskTemplate", "Tablet", 2)
           + one("DisplayTabletTemplate", "DisplayTablet", 3) + one("DisplayNessaTemplate", "DisplayTablet", 4)
           + QStringLiteral("</Templates>\n");
}

// A config.xml with one tablet device element named `elementName`; `apps`
// is the application container's content, `appList` the AppList paths.
inline QString configXml(const QString &elementName, const QString &group, const QString &apps,
                         const QStringList &appList, const QString &common = profileChildren(5))
{
    QString list;
    for (const QString &p : appList)
        list += QStringLiteral("<path>%1</path>").arg(p.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Devices version=\"3\">"
                          "<%1><%2 name=\"Studio\" notes=\"desk\" displayname=\"\">"
                          "<Capabilities><DeviceKeyNum>8</DeviceKeyNum></Capabilities><Preferences/>"
                          "<DefaultApp>%3</DefaultApp><CommonApp>%4</CommonApp><Apps>%5</Apps></%2></%1>"
                          "</Devices><Radials/><AppList>%6</AppList></Config>\n")
        .arg(elementName, group, profileChildren(9), common, apps, list);
}

inline QString appXml(const QString &path, int seed)
{
    return QStringLiteral("<App><path>%1</path>%2</App>").arg(path.toHtmlEscaped(), profileChildren(seed));
}

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(appsFolder());
        CGlobalData::g_Applist.clear();
        CGlobalData::PreDefaultAppMap.clear();
        writeFile(templatePath(), templateXml());
    }

    void TearDown() override
    {
        CGlobalData::g_Applist.clear();
        CGlobalData::PreDefaultAppMap.clear();
    }

    QString configPath() const { return dir.path() + QStringLiteral("/config.xml"); }
    QString templatePath() const { return dir.path() + QStringLiteral("/Template.xml"); }
    QString appsFolder() const { return dir.path() + QStringLiteral("/apps/"); }

    static void writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QDomDocument configDocument() const
    {
        QDomDocument d;
        d.setContent(readFile(configPath()));
        return d;
    }

    // A store on the folder, with the application list loaded from config.xml.
    std::unique_ptr<CountingStore> makeStore()
    {
        auto store = std::make_unique<CountingStore>(configPath(), templatePath(), appsFolder());
        EXPECT_TRUE(store->LoadApplist());
        return store;
    }

    static tagDeviceInfo device(uint8_t type)
    {
        tagDeviceInfo info;
        info.DevType = type;
        std::strcpy(info.MacAddr, kDeviceKey);
        return info;
    }

    static std::unique_ptr<tagDevicesXMLData> newRecord()
    {
        auto record = std::make_unique<tagDevicesXMLData>();
        record->pTabletData = std::make_unique<tagTablet_XMLData>();
        return record;
    }

    std::unique_ptr<tagDevicesXMLData> load(XMLHelp &store, uint8_t type)
    {
        auto record = newRecord();
        EXPECT_TRUE(store.LoadConfig(record.get(), device(type)));
        return record;
    }

    static bool sameBytes(const tagAppTabletConfigNode &a, const tagAppTabletConfigNode &b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    QTemporaryDir dir;
};

} // namespace quill::test
