/*
 * Builds settings files as text and puts a store on them. The builders nest: keys go into sets,
 * sets into a profile, profiles into a Remote and that into a whole config.xml. SetUp writes the
 * template, makeStore then writes the configuration, creates the store and loads the application
 * list, and a test goes on with LoadConfig. The helpers at the end read the written file back from
 * disk. The application list and the map of defaults are static and shared by all tests, so they
 * are emptied before and after each one.
 */
#pragma once
// A settings folder of its own for the remote, radial and export tests:
// config.xml, Template.xml and apps/ in a temporary folder, a store on them
// that counts (and can refuse) its writes, and builders for remote elements.

#include "StoreFixture.h"

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quill::test {

// Builders of remote and radial elements for the case at hand; in a
// namespace of their own, as other fixtures of this test program build XML too.
namespace remotexml {

// Puts the running number in for %1 at each place it occurs: "<r color='%1' name='m%1'/>" twice
// gives color 0 with name m0, then color 1 with name m1. A part without %1 is repeated as it
// stands.
inline QString repeat(const QString &part, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += part.arg(i);
    return s;
}

// Default keys k0..k7 with Actid 100+i and data "d<i>"; four dial modes.
inline QString defaultProfileXml(const QString &defaultgroup = QStringLiteral("0"))
{
    QString keys;
    for (int i = 0; i < 8; ++i)
        keys += QStringLiteral("<k id='1' Motid='%1' Actid='%2' Show='1'>d%3</k>").arg(i + 1).arg(100 + i).arg(i);
    QString rings = repeat(QStringLiteral("<r id='1' color='%1' orderid='1' colorbright='3' speed='3' enable='1' name='m%1'/>"), 4);
    // The three texts go in with one call, which replaces the markers in a single pass. A percent
    // sign inside an inserted text is therefore not taken for another marker.
    return QStringLiteral("<Default defaultgroup='%1'><K>%2</K><R wid='1'>%3</R></Default>").arg(defaultgroup, keys, rings);
}

// Five sets of eight keys equal to the default keys; set A enabled.
inline QString keySetsXml(const QString &kId = QStringLiteral("0"), const QString &setAName = QString())
{
    // The keys repeat the numbers and texts of defaultProfileXml. A common profile built from them
    // equals the default one and stays in group 0; changing one side alone would break the tests
    // that rely on this.
    QString sets;
    for (int s = 0; s < 5; ++s) {
        QString keys;
        for (int i = 0; i < 8; ++i)
            keys += QStringLiteral("<k id='1' Actid='%1'>d%2</k>").arg(100 + i).arg(i);
        sets += QStringLiteral("<Set id='%1' enable='%2' name='%3'>%4</Set>")
                    .arg(s).arg(s == 0 ? 1 : 0).arg(s == 0 ? setAName : QString(), keys);
    }
    return QStringLiteral("<K id='%1'>%2</K>").arg(kId, sets);
}

// These modes match the ones in defaultProfileXml, for the same reason as the keys.
inline QString ringsXml(int wid = 1)
{
    return QStringLiteral("<R wid='%1'>%2</R>")
        .arg(wid)
        .arg(repeat(QStringLiteral("<r id='1' color='%1' orderid='1' colorbright='3' speed='3' enable='1' name='m%1'/>"), 4));
}

// The path stands before K on purpose: the load does not read a K that comes ahead of its path
// into a profile.
inline QString appXml(const QString &path, const QString &kId = QStringLiteral("0"))
{
    return QStringLiteral("<App id='0'><path>%1</path>%2%3</App>").arg(path, keySetsXml(kId), ringsXml());
}

// The order Default, Common, Apps matters, as tests reach these elements by position. R comes
// before K in Common but after it in an App, so the reader meets both orders.
inline QString remoteElementXml(const QString &name, const QString &apps, const QString &rotation = QStringLiteral("0"),
                                const QString &id = QStringLiteral("7"))
{
    return QStringLiteral("<Remote name='%1' rotation='%2' id='%3'>%4<Common>%5%6</Common><Apps>%7</Apps></Remote>")
        .arg(name, rotation, id, defaultProfileXml(), ringsXml(), keySetsXml(), apps);
}

// The key becomes the tag of the device element, so it must be a valid XML name.
inline QString remoteDeviceXml(const QString &key, const QString &name, const QString &apps,
                               const QString &rotation = QStringLiteral("0"), const QString &id = QStringLiteral("7"))
{
    return QStringLiteral("<%1>%2</%1>").arg(key, remoteElementXml(name, apps, rotation, id));
}

inline QString radialXml()
{
    QString defaults = repeat(QStringLiteral("<i id='2' Actid='%1' lock='0'>def%1</i>"), 8);
    QString sets;
    for (int s = 0; s < 3; ++s)
        sets += QStringLiteral("<Set id='%1' lock='0' name='Set%1'>%2</Set>")
                    .arg(s)
                    .arg(repeat(QStringLiteral("<i id='3' Actid='%1' lock='0'>common%1</i>"), 8));
    return QStringLiteral("<Radial name='Radial'><Default><K>%1</K></Default><Common><K cID='0'>%2</K></Common><Apps/></Radial>")
        .arg(defaults, sets);
}

// The load keeps the Apps whose paths are in appList and makes profiles for listed paths without
// App. With the default, an empty list, an App in devices gets no profile.
inline QString configXml(const QString &devices, const QString &radial = radialXml(),
                         const QString &appList = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Devices version='1'>%1</Devices>"
                          "<RadialBox>%2</RadialBox><AppList>%3</AppList><AppListNotes/></Config>\n")
        .arg(devices, radial, appList);
}

// Each template holds an App with an empty path beside its main element. New Apps are made from
// it; without the one for remotes, storing a new profile fails.
inline QString templateXml()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Templates>"
        "<RemoteTemplate>") + remoteElementXml(QString(), QString())
        + appXml(QString()) + QStringLiteral("</RemoteTemplate><RadialTemplate>")
        + radialXml().replace(QStringLiteral("<Apps/>"), QStringLiteral("<Apps></Apps>"))
        + QStringLiteral("<App id='0'><path></path><K cID='0'><Set id='0' lock='0' name=''>")
        + repeat(QStringLiteral("<i id='0' Actid='0' lock='0'/>"), 8)
        + QStringLiteral("</Set></K></App></RadialTemplate></Templates>\n");
}

} // namespace remotexml

// A derived fixture that overrides SetUp has to call this one first.
class RemoteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("apps"));
        // Values left by an earlier test in the same process would otherwise give this one extra
        // profiles.
        CGlobalData::g_Applist.clear();
        CGlobalData::PreDefaultAppMap.clear();
        writeFile(templatePath(), remotexml::templateXml());
    }
    void TearDown() override
    {
        CGlobalData::g_Applist.clear();
        CGlobalData::PreDefaultAppMap.clear();
    }

    QString configPath() const { return dir.filePath(QStringLiteral("config.xml")); }
    QString templatePath() const { return dir.filePath(QStringLiteral("Template.xml")); }
    QString appsPath() const { return dir.path() + QStringLiteral("/apps/"); }

    // Returns void because the ASSERT macros need it. A failed open ends this helper, not the
    // calling test. The file is closed on return, so the store can read it at once.
    static void writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // A file that can't be opened reads as empty, the same as an empty file.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A store on the folder, with the application list loaded from config.xml.
    std::unique_ptr<CountingStore> makeStore(const QString &config)
    {
        // The file must be there before LoadApplist reads it. A second call in the same test
        // overwrites config.xml and starts with a new store.
        writeFile(configPath(), config);
        auto store = std::make_unique<CountingStore>(configPath(), templatePath(), appsPath());
        EXPECT_TRUE(store->LoadApplist());
        return store;
    }

    // The mac bytes are 0x11 to 0x66 whatever the key is; type 32 is what most tests use.
    static tagDeviceInfo remoteDevice(const char *key, uint8_t type = 32)
    {
        tagDeviceInfo d;
        d.DevType = type;
        putText(d.MacAddr, sizeof d.MacAddr, key);
        for (int i = 0; i < 6; ++i)
            d.mac[i] = uint8_t(0x11 * (i + 1));
        return d;
    }

    // Parses the file anew on each call, so it shows what was really written and not what the
    // store holds in memory.
    QDomDocument document() const
    {
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(readFile(configPath())));
        return doc;
    }

    // The folder is deleted together with the fixture, and GoogleTest makes a new fixture for each
    // test.
    QTemporaryDir dir;
};

} // namespace quill::test
