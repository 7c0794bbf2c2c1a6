#pragma once
// The one reader of the XML files the agent and the guide parse: settings
// files, templates, per-application defaults and the files a user imports;
// and the one way the store puts a settings file in place.
// Every parse has the store's bounds: no more than 64 MiB, no element nested
// deeper than 64 levels (refused before any tree is built), the encoding
// rules of Qt's streaming reader (bytes that are not valid in the declared
// encoding are an error, never replaced), and no exception leaves it.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace quill {

constexpr qint64 kMaxSettingsFileBytes = 64 * 1024 * 1024;
constexpr int kMaxSettingsDepth = 64;

// Why a document was refused: the message and, where the reader knows it,
// the line and column (0 otherwise).
struct XmlReadError
{
    QString message;
    int line = 0;
    int column = 0;
    bool tooDeep = false;
};

// Parses `bytes` (no namespace processing). False with the reason in `error`
// when the document is too deep, does not parse, or has no root element.
bool ParseSettingsXml(const QByteArray &bytes, QDomDocument &document, XmlReadError *error = nullptr);

// Reads the file (a regular file, not through a link, bounded as above) and
// parses it. `bytes` receives what was read when given.
bool ReadSettingsXmlFile(const QString &path, QDomDocument &document, XmlReadError *error = nullptr,
                         QByteArray *bytes = nullptr);

// Keeps the first kMaxAppPaths applications of a settings document's
// AppList and removes the others' list entries, notes and per-device
// profiles (App elements). Returns how many applications were left out.
int LimitApplications(QDomDocument &document);

// Puts `bytes` in place at `path`: written beside it, synced, and renamed
// over it only when every byte reached the disk, so on any failure (a full
// disk too) the file that was there stays as it was. False with one log line
// and the reason in `error` when given; a link standing at the path is
// refused, never written through.
bool CommitSettingsFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace quill
