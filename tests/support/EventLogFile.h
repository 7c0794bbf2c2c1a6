#pragma once
// The event log as another program reads it: one JSON object per line.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace quill::test {

// Every complete line of the log at `path` (none when it does not exist). A
// last line without its newline is still being written and is left for the
// next read; lines that are not JSON objects go to `unreadable` when given.
std::vector<QJsonObject> readEventLog(const QString &path, QStringList *unreadable = nullptr);

// Whatever the logs at `paths` leave down: keys by code ("key 55"), mouse
// buttons by number ("button 1"), each as often as it is down more than up.
QStringList heldInEventLogs(const QStringList &paths);

} // namespace quill::test
