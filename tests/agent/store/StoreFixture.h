#pragma once
// A settings folder of a test's own: ~/.Quillmere with the real factory
// config.xml and Template.xml of the source tree, a store on it, and the
// process-wide lists reset around each test.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"
#include "support/CapturedLog.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quill::test {

// Counts the files a store puts in place, so that a test can tell "not
// rewritten" from "rewritten with the same bytes", and can refuse them.
class CountingStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    int commits = 0;
    bool failCommit = false;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        if (failCommit)
            return false;
        ++commits;
        return XMLHelp::CommitFile(path, bytes);
    }
};


inline QString sourcePath(const QString &relative)
{
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/") + relative;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A document the test expects to parse.
inline QDomDocument parseXml(const QByteArray &bytes)
{
    QDomDocument d;
    EXPECT_TRUE(d.setContent(bytes));
    return d;
}

// The tags of an element's child elements, in order.
inline QStringList childTags(const QDomElement &e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags << c.tagName();
    return tags;
}

// Two elements alike in tag, attributes (in any order), text and children.
inline bool sameElement(const QDomElement &a, const QDomElement &b, QString *where)
{
    auto attributes = [](const QDomElement &e) {
        QMap<QString, QString> map;
        const QDomNamedNodeMap all = e.attributes();
        for (int i = 0; i < all.count(); ++i)
            map.insert(all.item(i).nodeName(), all.item(i).nodeValue());
        return map;
    };
    if (a.tagName() != b.tagName() || attributes(a) != attributes(b)
        || (a.firstChildElement().isNull() && a.text() != b.text())) {
        *where = a.tagName() + QLatin1Char('/') + b.tagName();
        return false;
    }
    QDomElement x = a.firstChildElement();
    QDomElement y = b.firstChildElement();
    for (; !x.isNull() && !y.isNull(); x = x.nextSiblingElement(), y = y.nextSiblingElement()) {
        if (!sameElement(x, y, where))
            return false;
    }
    if (!x.isNull() || !y.isNull()) {
        *where = a.tagName() + QStringLiteral(": child count");
        return false;
    }
    return true;
}

inline tagDeviceInfo deviceInfo(const char *key, uint8_t type)
{
    tagDeviceInfo info;
    info.DevType = type;
    putText(info.MacAddr, sizeof info.MacAddr, key);
    return info;
}

inline std::unique_ptr<tagDevicesXMLData> tabletRecord()
{
    auto record = std::make_unique<tagDevicesXMLData>();
    record->pTabletData = std::make_unique<tagTablet_XMLData>();
    return record;
}

// Puts a language file in place for the default names; null: no translation.
inline void useLanguageFile(const QString &path)
{
    delete CGlobalData::Language_Config;
    CGlobalData::Language_Config = nullptr;
    if (path.isEmpty())
        return;
    auto *settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    settings->beginGroup(QStringLiteral("language"));
    CGlobalData::Language_Config = settings;
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        configPath = folder + QStringLiteral("/config.xml");
        templatePath = folder + QStringLiteral("/Template.xml");
        QFile::remove(configPath);
        QFile::remove(templatePath);
        QFile::copy(sourcePath(QStringLiteral("resources/config.xml")), configPath);
        QFile::copy(sourcePath(QStringLiteral("resources/Template.xml")), templatePath);
        QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(templatePath, QFile::ReadOwner | QFile::WriteOwner);
        CGlobalData::g_Applist.clear();
        CGlobalData::EditAppMap.clear();
        useLanguageFile(QString());
        store = std::make_unique<XMLHelp>(configPath, templatePath, folder + QStringLiteral("/apps/"));
    }

    void TearDown() override
    {
        CGlobalData::g_Applist.clear();
        CGlobalData::EditAppMap.clear();
        useLanguageFile(QString());
    }

    // Replaces config.xml with the given document text.
    void setConfig(const QByteArray &xml) { ASSERT_TRUE(writeFile(configPath, xml)); }
    QByteArray config() const { return readFile(configPath); }

    QDomDocument configDocument() const
    {
        QDomDocument document;
        document.setContent(config());
        return document;
    }

    TempEnvironment env;
    QString folder;
    QString configPath;
    QString templatePath;
    std::unique_ptr<XMLHelp> store;
};

} // namespace quill::test
