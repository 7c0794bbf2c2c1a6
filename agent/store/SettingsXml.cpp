/*
 * Turns the bytes of a settings file into a document or a reason for refusing it, and trims
 * documents that list too many applications. Reading a file adds a size bound and then takes the
 * same path as parsing bytes, so both give the same refusals. The parse goes through a depth
 * check, then Qt's reader, then a check for a root element; the first step that fails supplies the
 * error.
 */
#include "agent/store/SettingsXml.h"

#include "agent/store/AppPathBound.h"
#include "agent/store/XMLValues.h"
#include "common/XmlDepth.h"
#include "platform/SmallFiles.h"

#include <QSet>
#include <QtDebug>
#include <QXmlStreamReader>

#include <exception>
#include <new>

namespace quill {

namespace {

// Replaces the whole record, so no position or `tooDeep` flag of an earlier failure is left in it.
void fail(XmlReadError *error, const QString &message, int line = 0, int column = 0, bool tooDeep = false)
{
    if (error)
        *error = XmlReadError{message, line, column, tooDeep};
}

} // namespace

bool ParseSettingsXml(const QByteArray &bytes, QDomDocument &document, XmlReadError *error)
{
    XmlRefusal refusal;
    // A refusal here returns before `document` is touched, while a parse that fails further down
    // leaves it empty.
    if (XmlRefused(bytes, kMaxSettingsDepth, refusal)) {
        fail(error, refusal.reason, refusal.line, refusal.column, refusal.tooDeep);
        return false;
    }
    int line = 0;
    int column = 0;
    QString message;
    bool parsed = false;
    try {
        QXmlStreamReader reader(bytes);
        parsed = document.setContent(&reader, false, &message, &line, &column);
    } catch (const std::bad_alloc &) {
        // The exception may have left a half-built tree, which must not reach the caller.
        document = QDomDocument();
        fail(error, QStringLiteral("out of memory while parsing"));
        return false;
    } catch (const std::exception &e) {
        document = QDomDocument();
        fail(error, QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (!parsed) {
        document = QDomDocument();
        fail(error, message, line, column);
        return false;
    }
    if (document.isNull() || document.documentElement().isNull()) {
        // XMLHelp::ParseXml compares this exact text to choose its log line, so the two must
        // change together.
        fail(error, QStringLiteral("document is null"));
        return false;
    }
    return true;
}

bool ReadSettingsXmlFile(const QString &path, QDomDocument &document, XmlReadError *error, QByteArray *bytes)
{
    QByteArray read;
    if (!platform::readSmallFile(path, read, kMaxSettingsFileBytes)) {
        fail(error, QStringLiteral("%1 cannot be read (missing, no regular file, or larger than %2 bytes)")
                        .arg(path)
                        .arg(kMaxSettingsFileBytes));
        return false;
    }
    // Handed out before the parse, so the caller has the bytes even when they turn out not to
    // parse.
    if (bytes)
        *bytes = read;
    return ParseSettingsXml(read, document, error);
}

int LimitApplications(QDomDocument &document)
{
    using xmlvalue::kApp;
    using xmlvalue::kPath;
    const QDomElement root = document.documentElement();
    QSet<QString> kept;
    QSet<QString> leftOut;
    // Decides by path text and remembers the answer, so repeated entries share one fate across all
    // AppList elements. With a bound of 2, the list A, B, C, A, C keeps both A entries and B, and
    // removes both C entries. The function then returns 1, because it counts distinct paths and
    // not removed entries.
    const auto outsideBound = [&](const QString &path) {
        if (kept.contains(path))
            return false;
        if (kept.size() < kMaxAppPaths && !leftOut.contains(path)) {
            kept.insert(path);
            return false;
        }
        leftOut.insert(path);
        return true;
    };
    for (QDomElement list = root.firstChildElement(QStringLiteral("AppList")); !list.isNull();
         list = list.nextSiblingElement(QStringLiteral("AppList"))) {
        for (QDomElement entry = list.firstChildElement(kPath); !entry.isNull();) {
            // Taken before the removal, since a removed element no longer has siblings to go on
            // from.
            const QDomElement next = entry.nextSiblingElement(kPath);
            if (outsideBound(entry.text()))
                list.removeChild(entry);
            entry = next;
        }
    }
    if (leftOut.isEmpty())
        return 0;
    // Their notes ("path" entries led by the application's path) and their
    // profiles under any device go with them.
    for (QDomElement notes = root.firstChildElement(QStringLiteral("AppListNotes")); !notes.isNull();
         notes = notes.nextSiblingElement(QStringLiteral("AppListNotes"))) {
        for (QDomElement entry = notes.firstChildElement(kPath); !entry.isNull();) {
            const QDomElement next = entry.nextSiblingElement(kPath);
            // The first child element alone is compared; an entry without one gives an empty text.
            if (leftOut.contains(entry.firstChildElement().text()))
                notes.removeChild(entry);
            entry = next;
        }
    }
    // Walked without recursion: the document is at most 64 levels deep, but
    // the walk need not rely on it.
    QList<QDomElement> pending{root};
    while (!pending.isEmpty()) {
        QDomElement parent = pending.takeLast();
        for (QDomElement child = parent.firstChildElement(); !child.isNull();) {
            const QDomElement next = child.nextSiblingElement();
            // A removed App is not queued, so nothing below it is visited. Every other element is
            // queued, which finds App elements at whatever depth they stand.
            if (child.tagName() == kApp && leftOut.contains(child.firstChildElement(kPath).text()))
                parent.removeChild(child);
            else
                pending << child;
            child = next;
        }
    }
    return leftOut.size();
}

// Uses the path as given. XMLHelp::CommitConfig therefore resolves the user's own link to
// config.xml before it calls this.
bool CommitSettingsFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return platform::writeSmallFile(path, bytes, platform::Existing::Replace, error);
}

} // namespace quill
