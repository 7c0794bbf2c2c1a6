#pragma once
// Property lists (.plist files), read and written in the XML form as small
// files (platform/SmallFiles.h): no link, pipe or device is read or written
// through, nothing larger than 1 MiB or nested deeper than 64 levels is
// parsed. A dictionary holds QString, bool, qlonglong, double, QByteArray,
// QVariantList and nested QVariantMap values.

#include <QString>
#include <QVariantMap>

namespace quill::platform {

// False with a log line when the file is missing, unreadable, refused or not
// a dictionary; `out` is then left alone.
bool readPropertyList(const QString &path, QVariantMap &out);
// Replaces the file at once (never half written); false with a log line,
// also when a link or anything but a regular file stands at the path.
bool writePropertyList(const QString &path, const QVariantMap &dictionary);

// The guide's flag files ("com.quillmere.config_run.plist", "Info.plist"):
// the installation's, under <root>/Applications/Quillmere/.guide, belong to
// root and are written only at install; what a user's programs write goes to
// the same name under ~/.Quillmere/.guide.
QString installedFlagPath(const QString &name);
QString userFlagPath(const QString &name);
// The installation's dictionary with the user's values over it; false (and
// `out` left alone) when neither file reads.
bool readFlagFile(const QString &name, QVariantMap &out);
// The user's file replaced by `dictionary` (its folder made when missing).
bool writeFlagFile(const QString &name, const QVariantMap &dictionary);

// The system's version: ProductVersion of
// /System/Library/CoreServices/SystemVersion.plist under the install root,
// else the operating system's own version.
QString systemVersion();

} // namespace quill::platform
