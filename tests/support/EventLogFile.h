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

// A key or mouse button going down or up, and when it was posted (the
// log's "monotonicNs"; 0 where the log has none).
struct Played
{
    qint64 ns;
    QString what; // "key 55", "button 1"
    bool down;
};

// Every key and mouse button the logs at `paths` posted, in the order they
// were posted.
std::vector<Played> playedInEventLogs(const QStringList &paths);

// What the logs at `paths` played, in order, for a failure's message:
// "key 55+ key 27+ key 27- key 55-".
QString playedText(const QStringList &paths);

// Whatever `played` leaves down, each as often as it is down more than up;
// with `unpressed`, what came up while it was not down (a release played
// twice).
QStringList stillHeld(const std::vector<Played> &played, QStringList *unpressed = nullptr);

// Whatever the logs at `paths` leave down: keys by code ("key 55"), mouse
// buttons by number ("button 1").
QStringList heldInEventLogs(const QStringList &paths);

} // namespace quill::test
