/*
 * Reads event logs into JSON objects, picks the key and button events out of them and merges those
 * of several logs by time. playedInEventLogs rests on readEventLog, and both the text for a
 * failure's message and the count of what is still held rest on playedInEventLogs. stillHeld
 * itself needs no file, only events in the order they were played.
 */
#include "support/EventLogFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <map>

namespace quill::test {

std::vector<QJsonObject> readEventLog(const QString &path, QStringList *unreadable)
{
    std::vector<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Splitting gives at least one piece even for an empty file, so removeLast has one to take.
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeLast(); // after the last newline: empty, or a line not yet complete
    for (const QByteArray &line : lines) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        // An empty line inside the log is no JSON either and is reported as unreadable.
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            if (unreadable)
                unreadable->append(QString::fromUtf8(line));
            continue;
        }
        out.push_back(doc.object());
    }
    return out;
}

std::vector<Played> playedInEventLogs(const QStringList &paths)
{
    std::vector<Played> out;
    for (const QString &path : paths) {
        for (const QJsonObject &e : readEventLog(path)) {
            const qint64 ns = qint64(e.value(QStringLiteral("monotonicNs")).toDouble());
            const QString kind = e.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("key")) {
                out.push_back({ns, QStringLiteral("key %1").arg(e.value(QStringLiteral("keyCode")).toInt()),
                               e.value(QStringLiteral("down")).toBool()});
            } else if (kind == QLatin1String("mouse")) {
                const int type = e.value(QStringLiteral("type")).toInt();
                const QString button = QStringLiteral("button %1").arg(e.value(QStringLiteral("button")).toInt());
                // Types in neither list are dropped. The number comes from the "button" field, so
                // a down and its up match by that, not by type.
                if (type == 1 || type == 3 || type == 25)
                    out.push_back({ns, button, true});
                else if (type == 2 || type == 4 || type == 26)
                    out.push_back({ns, button, false});
            }
        }
    }
    // Events with the same time keep the order of the paths and of the lines in them; those
    // without a time come first.
    std::stable_sort(out.begin(), out.end(), [](const Played &a, const Played &b) { return a.ns < b.ns; });
    return out;
}

QString playedText(const QStringList &paths)
{
    QStringList out;
    for (const Played &p : playedInEventLogs(paths))
        out << p.what + (p.down ? QLatin1Char('+') : QLatin1Char('-'));
    return out.join(QLatin1Char(' '));
}

QStringList stillHeld(const std::vector<Played> &played, QStringList *unpressed)
{
    std::map<QString, int> down;
    for (const Played &p : played) {
        // The count never goes below zero: down, down, up leaves one held, while an up at zero is
        // noted and does not cancel a later press.
        int &n = down[p.what];
        if (p.down)
            ++n;
        else if (n > 0)
            --n;
        else if (unpressed)
            *unpressed << p.what;
    }
    QStringList out;
    // The map gives the names in text order, not in the order they were pressed.
    for (const auto &d : down)
        for (int n = 0; n < d.second; ++n)
            out << d.first;
    return out;
}

QStringList heldInEventLogs(const QStringList &paths)
{
    return stillHeld(playedInEventLogs(paths));
}

} // namespace quill::test
