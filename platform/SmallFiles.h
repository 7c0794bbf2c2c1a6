#pragma once
// Small files that arrive from places others may reach (property lists, ini
// files, flags): read without following a link and without blocking, only
// when a regular file no larger than a bound; written beside the target and
// renamed over it, never through a link standing in its place. Anything
// else is refused with one log line, and the caller keeps its defaults.
// writeSmallFile is the one writer of every settings file and every file the
// programs put in place, whatever its size.

#include <QByteArray>
#include <QString>

namespace quill::platform {

// The largest small file read, and how deeply its content may nest.
constexpr qint64 kMaxSmallFileBytes = 1024 * 1024;
constexpr int kMaxSmallFileNesting = 64;

// The file's bytes; false when it is missing (no log line), or is a link, a
// pipe, a device or a folder, or larger than `limit` (one log line each).
bool readSmallFile(const QString &path, QByteArray &out, qint64 limit = kMaxSmallFileBytes);

// Whether a write may replace a file that stands at its path.
enum class Existing { Replace, Keep };

// Puts `bytes` in place at `path` at once: written unbuffered to a new file
// beside it, synced to the disk, closed, and only then renamed over the path
// (with Existing::Keep, linked to it, so that nothing that stands there is
// replaced). Any failed step (a short write, a full disk, a failed sync or
// close) fails the whole and leaves what stood at the path as it was, with
// one log line naming the path and the cause (also given in `reason`). So is
// a path where a link or anything but a regular file stands, and, with
// Existing::Keep, any path where something stands. A new file gets mode
// 0644; a replaced one keeps its mode.
bool writeSmallFile(const QString &path, const QByteArray &bytes, Existing existing = Existing::Replace,
                    QString *reason = nullptr);

// The file `from`, read as readSmallFile reads it (up to `limit` bytes), put
// in place at `to` by writeSmallFile. False with one log line when either
// side fails.
bool copySmallFile(const QString &from, const QString &to, Existing existing = Existing::Replace,
                   qint64 limit = kMaxSmallFileBytes);

} // namespace quill::platform
