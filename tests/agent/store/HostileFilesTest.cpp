// config.xml as a hand editor or an attacker may leave it: CDATA where the
// store writes text, nesting far deeper than any settings file, a declared
// single-byte encoding, tens of thousands of applications, and a step that
// runs out of memory.

#include "StoreFixture.h"

#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"
#include "support/Bounds.h"
#include "support/CraftedXml.h"

#include <QDomDocument>
#include <QFile>
#include <QTextCodec>

#include <new>

using namespace quill;
using namespace quill::test;
using namespace quill::xmlvalue;

namespace {

const char *kDisplayKey = "M0a1b2c3d4e5f";
const char *kTabletKey = "M112233445566";

class HostileFiles : public StoreTest
{
protected:
    // Loads a device through a store of its own, as the next start does.
    std::unique_ptr<tagDevicesXMLData> loadFresh(const char *key, uint8_t type, bool *loaded = nullptr)
    {
        XMLHelp next(configPath, templatePath, folder + QStringLiteral("/apps/"));
        auto record = tabletRecord();
        const bool ok = next.LoadConfig(record.get(), deviceInfo(key, type));
        if (loaded)
            *loaded = ok;
        else
            EXPECT_TRUE(ok);
        return record;
    }

    // config.xml with `edit` applied to its document.
    template <typename Edit>
    void editConfig(Edit edit)
    {
        QDomDocument document = configDocument();
        edit(document);
        setConfig(document.toByteArray(1));
    }
};

} // namespace

TEST_F(HostileFiles, ATextElementHoldingCDataTakesAnyValueAndReadsItBack)
{
    loadFresh(kDisplayKey, 48);
    QByteArray text = config();
    ASSERT_TRUE(text.contains("<Notes/>"));
    text.replace("<Notes/>", "<Notes><![CDATA[old]]></Notes>");
    setConfig(text);
    EXPECT_EQ(loadFresh(kDisplayKey, 48)->pTabletData->ColorNotes, QStringLiteral("old"));

    struct Case
    {
        QString value;
        QString readBack;
    };
    const Case cases[] = {
        {QStringLiteral("a]]>b"), QStringLiteral("a]]>b")},
        {QStringLiteral("bell\x07here"), QStringLiteral("bellhere")},
        {QStringLiteral("<![CDATA[x]]> & more"), QStringLiteral("<![CDATA[x]]> & more")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        auto record = loadFresh(kDisplayKey, 48);
        record->pTabletData->ColorNotes = c.value;
        ASSERT_TRUE(store->SavePreferenceConfig(record.get(), 48));
        bool loaded = false;
        auto again = loadFresh(kDisplayKey, 48, &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(again->pTabletData->ColorNotes, c.readBack);
    }
}

TEST_F(HostileFiles, ADocumentNestedBeyondAnySettingsFileIsRefusedUnchanged)
{
    loadFresh(kTabletKey, 16);
    const QByteArray before = config();
    const int closing = before.lastIndexOf("</QuillmereConfig>");
    ASSERT_GT(closing, 0);
    const int line = before.left(closing).count('\n') + 1;
    // `levels` elements nested in one another, appended to the root.
    auto nested = [&](int levels) {
        return before.left(closing) + QByteArray("<d>").repeated(levels) + QByteArray("</d>").repeated(levels)
            + before.mid(closing);
    };
    const QByteArray deep = nested(40000);

    // The same file in an encoding that the byte scan leaves to the full reader.
    QByteArray utf16;
    {
        QString text = QString::fromUtf8(deep);
        text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
        utf16 = QTextCodec::codecForName("UTF-16")->fromUnicode(text); // with its byte order mark
    }

    for (const QByteArray &file : {deep, utf16}) {
        setConfig(file);
        // How fast the refusal is: bench_store.
        CapturedLog log;
        auto record = tabletRecord();
        EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
        EXPECT_EQ(config(), file);
        EXPECT_EQ(store->LastError().line, line);
        EXPECT_GT(store->LastError().column, 0);
        EXPECT_EQ(log.matching(QStringLiteral("line %1 column").arg(line)).size(), 1) << log.lines().join('\n').toStdString();
    }

    // 64 levels in all, the root's included, still load; 65 do not.
    auto record = tabletRecord();
    setConfig(nested(63));
    EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
    setConfig(nested(64));
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
}

// Entities declared in a document type's subset nest a document deeper than
// its text shows; a quoted ">" before the subset once hid it from the check.
TEST_F(HostileFiles, ADocumentTypeWithEntitiesOrASubsetIsRefusedUnchanged)
{
    loadFresh(kTabletKey, 16);
    const QByteArray entities = test::entityDocument("QuillmereConfig", 400);
    for (const QByteArray &bytes : {entities, test::subsetPropertyList()}) {
        QDomDocument document;
        XmlReadError error;
        EXPECT_FALSE(ParseSettingsXml(bytes, document, &error));
        EXPECT_TRUE(document.isNull());
        EXPECT_TRUE(error.message.contains(QStringLiteral("a document type"))) << error.message.toStdString();
        EXPECT_EQ(error.line, 2);
    }
    setConfig(entities);
    CapturedLog log;
    auto record = tabletRecord();
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
    EXPECT_EQ(config(), entities);
    EXPECT_EQ(log.matching(QStringLiteral("does not parse at line 2 column 1")).size(), 1)
        << log.lines().join('\n').toStdString();
}

TEST_F(HostileFiles, ADeclaredSingleByteEncodingLosesNoCharacter)
{
    loadFresh(kTabletKey, 16);
    QByteArray text = config();
    text.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    setConfig(text);

    const QString name = QStringLiteral("日本 Tablet é \U0001F58A");
    auto record = loadFresh(kTabletKey, 16);
    putUtf8(record->pTabletData->Name, name);
    ASSERT_TRUE(store->SavePenTabletConfig(record.get(), 16));

    const QByteArray written = config();
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(written.contains("&#x65e5;&#x672c; Tablet \xE9 &#x1f58a;"));
    auto again = loadFresh(kTabletKey, 16);
    EXPECT_EQ(fromUtf8(again->pTabletData->Name), name);
}

TEST_F(HostileFiles, TheRadialMenuReadsAtMostAThousandApplications)
{
    const int apps = 20000;
    loadFresh(kTabletKey, 16);
    editConfig([&](QDomDocument &document) {
        QDomElement radial = document.documentElement().firstChildElement(QStringLiteral("RadialMenu"))
                                 .firstChildElement(QStringLiteral("Radial"));
        QDomElement container = radial.firstChildElement().nextSiblingElement().nextSiblingElement();
        ASSERT_FALSE(container.isNull());
        for (int i = 0; i < apps; ++i) {
            QDomElement app = document.createElement(QStringLiteral("App"));
            QDomElement path = document.createElement(QStringLiteral("path"));
            path.appendChild(document.createTextNode(QStringLiteral("/Applications/A%1.app").arg(i)));
            app.appendChild(path);
            container.appendChild(app);
        }
    });

    CapturedLog log;
    std::unique_ptr<tagDevicesXMLData> record;
    {
        const MemoryWatch memory;
        record = loadFresh(kTabletKey, 16);
        expectGrowthBelow(memory, qint64(100) << 20, "reading 20,000 applications");
    }
    EXPECT_EQ(record->AppRadialMap.size(), 1000);
    EXPECT_TRUE(record->AppRadialMap.contains(QStringLiteral("/Applications/A999.app")));
    EXPECT_FALSE(record->AppRadialMap.contains(QStringLiteral("/Applications/A1000.app")));
    const QStringList warnings = log.matching(QStringLiteral("more than 1000 applications"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("19000"))) << warnings.first().toStdString();
}

TEST_F(HostileFiles, ATabletReadsAtMostAThousandListedApplications)
{
    // 600 applications stored as App elements, 900 more listed only: the
    // bound counts both.
    auto listed = [](int from, int to) {
        for (int i = from; i < to; ++i)
            CGlobalData::g_Applist << QStringLiteral("/Applications/Listed %1.app").arg(i);
    };
    listed(0, 600);
    ASSERT_EQ(loadFresh(kTabletKey, 16)->pTabletData->AppConfigs.size(), 600);
    ASSERT_EQ(config().count("<App>"), 600);
    listed(600, 1500);

    CapturedLog log;
    auto tablet = loadFresh(kTabletKey, 16);
    EXPECT_EQ(tablet->pTabletData->AppConfigs.size(), 1000);
    EXPECT_TRUE(tablet->pTabletData->AppConfigs.contains(QStringLiteral("/Applications/Listed 599.app")));
    const QStringList warnings = log.matching(QStringLiteral("a tablet's application profiles holds more than 1000"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral(" 500 "))) << warnings.first().toStdString();
}

namespace {

// A store whose file system runs out of memory when it writes.
class StarvedStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    bool starve = true;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        if (starve)
            throw std::bad_alloc();
        return XMLHelp::CommitFile(path, bytes);
    }
};

} // namespace

TEST_F(HostileFiles, AnAllocationThatFailsFailsTheOperationWithALogLine)
{
    StarvedStore starved(configPath, templatePath, folder + QStringLiteral("/apps/"));
    const QByteArray before = config();
    auto record = tabletRecord();
    CapturedLog log;
    // The new device element cannot be written: the load fails, nothing leaves the store.
    EXPECT_FALSE(starved.LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
    EXPECT_FALSE(starved.SaveConfig(record.get(), 16));
    EXPECT_EQ(config(), before);
    EXPECT_FALSE(log.matching(QStringLiteral("out of memory")).isEmpty());
    EXPECT_TRUE(starved.LastError().message.contains(QStringLiteral("out of memory")));

    // The store is whole afterwards.
    starved.starve = false;
    EXPECT_TRUE(starved.LoadConfig(record.get(), deviceInfo(kTabletKey, 16)));
    EXPECT_NE(config(), before);
}
