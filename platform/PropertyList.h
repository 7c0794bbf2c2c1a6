#pragma once
// Property lists (.plist files): read as XML or binary, written as XML. A
// dictionary holds QString, bool, qlonglong, double, QByteArray, QVariantList
// and nested QVariantMap values.

#include <QString>
#include <QVariantMap>

namespace quill::platform {

// False with a log line when the file is missing, unreadable or not a
// dictionary; `out` is then left alone.
bool readPropertyList(const QString &path, QVariantMap &out);
// Replaces the file at once (never half written); false with a log line.
bool writePropertyList(const QString &path, const QVariantMap &dictionary);

// The system's version: ProductVersion of
// /System/Library/CoreServices/SystemVersion.plist under the install root,
// else the operating system's own version.
QString systemVersion();

} // namespace quill::platform
