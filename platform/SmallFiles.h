#pragma once
// Small files that arrive from places others may reach (property lists, ini
// files, flags): read without following a link and without blocking, only
// when a regular file no larger than a bound; written beside the target and
// renamed over it, never through a link standing in its place. Anything
// else is refused with one log line, and the caller keeps its defaults.

#include <QByteArray>
#include <QString>

namespace quill::platform {

// The largest small file read, and how deeply its content may nest.
constexpr qint64 kMaxSmallFileBytes = 1024 * 1024;
constexpr int kMaxSmallFileNesting = 64;

// The file's bytes; false when it is missing (no log line), or is a link, a
// pipe, a device or a folder, or larger than `limit` (one log line each).
bool readSmallFile(const QString &path, QByteArray &out, qint64 limit = kMaxSmallFileBytes);

// Replaces the file with `bytes` at once. Refuses (false, one log line) when
// a link, or anything but a regular file, stands at the path. A new file
// gets mode 0644; a replaced one keeps its mode.
bool writeSmallFile(const QString &path, const QByteArray &bytes);

} // namespace quill::platform
