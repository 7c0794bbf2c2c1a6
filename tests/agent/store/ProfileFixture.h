#pragma once
// Tablet-profile tests: the real factory config.xml and Template.xml (see
// StoreFixture.h), the real per-application defaults of resources/apps, a
// store that counts the files it puts in place, and helpers to shape the
// device element of one tablet.

#include "StoreFixture.h"

#include "agent/store/XMLValues.h"

#include <QDomDocument>
#include <QDomElement>

#include <cstring>
#include <functional>

namespace quill::test {

using ProfileStore = CountingStore;

constexpr char kTabletKey[] = "M0a0b0c0d0e0f";

inline bool sameBytes(const tagAppTabletConfigNode &a, const tagAppTabletConfigNode &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The tablet element of a device element.
inline QDomElement tabletElement(const QDomDocument &document, const QString &deviceName)
{
    return document.documentElement().firstChildElement().firstChildElement(deviceName).firstChildElement();
}

// The tablet element's child at a position: 3 default, 4 common, 5 apps.
inline QDomElement nthChild(const QDomElement &tablet, int position)
{
    QDomNode n = tablet.firstChild();
    for (int i = 1; i < position; ++i)
        n = n.nextSibling();
    return n.toElement();
}

inline void setText(QDomElement e, const QString &text)
{
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    e.appendChild(e.ownerDocument().createTextNode(text));
}

inline QStringList appPaths(const QDomElement &apps)
{
    QStringList paths;
    for (QDomElement app = apps.firstChildElement(); !app.isNull(); app = app.nextSiblingElement())
        paths << app.firstChildElement(QStringLiteral("path")).text();
    return paths;
}

class ProfileTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        CGlobalData::PreDefaultAppMap.clear();
        // The shipped defaults, as the agent copies them at start.
        QDir shipped(sourcePath(QStringLiteral("resources/apps")));
        for (const QString &file : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(file), appsFolder() + file);
        makeStore();
    }

    void TearDown() override
    {
        CGlobalData::PreDefaultAppMap.clear();
        StoreTest::TearDown();
    }

    QString appsFolder() const { return folder + QStringLiteral("/apps/"); }

    void makeStore()
    {
        auto counting = std::make_unique<ProfileStore>(configPath, templatePath, appsFolder());
        counting_ = counting.get();
        store = std::move(counting);
    }
    ProfileStore &counting() { return *counting_; }

    // Makes the device's element from its template (a first load), then
    // lets the test change the document.
    void prepareDevice(uint8_t type, const std::function<void(QDomDocument &, QDomElement &tablet)> &edit = {})
    {
        auto record = tabletRecord();
        ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, type)));
        if (!edit)
            return;
        QDomDocument document = configDocument();
        QDomElement tablet = tabletElement(document, XMLHelp::DeviceElementName(kTabletKey, type));
        edit(document, tablet);
        setConfig(document.toByteArray(2));
    }

    // Stores the application list in config.xml and loads it as the agent does.
    void setAppList(const QStringList &paths)
    {
        QDomDocument document = configDocument();
        QDomElement root = document.documentElement();
        QDomElement list = root.firstChildElement(QStringLiteral("AppList"));
        while (list.hasChildNodes())
            list.removeChild(list.firstChild());
        for (const QString &path : paths) {
            QDomElement p = document.createElement(QStringLiteral("path"));
            p.appendChild(document.createTextNode(path));
            list.appendChild(p);
        }
        setConfig(document.toByteArray(2));
        ASSERT_TRUE(store->LoadApplist());
    }

    std::unique_ptr<tagDevicesXMLData> load(uint8_t type)
    {
        auto record = tabletRecord();
        EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo(kTabletKey, type)));
        return record;
    }

    // An App element cloned from the device type's template, with its path.
    static QDomElement templateApp(QDomDocument &into, const QString &templateName, const QString &path)
    {
        QDomDocument t;
        t.setContent(readFile(sourcePath(QStringLiteral("resources/Template.xml"))));
        QDomElement app = into.importNode(t.documentElement().firstChildElement(templateName)
                                              .firstChildElement(QStringLiteral("App")), true).toElement();
        app.firstChildElement(QStringLiteral("path")).appendChild(into.createTextNode(path));
        return app;
    }

private:
    ProfileStore *counting_ = nullptr;
};

} // namespace quill::test
