#include "support/EventLogFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <map>

namespace quill::test {

std::vector<QJsonObject> readEventLog(const QString &path, QStringList *unreadable)
{
    std::vector<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeLast(); // after the last newline: empty, or a line not yet complete
    for (const QByteArray &line : lines) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            if (unreadable)
                unreadable->append(QString::fromUtf8(line));
            continue;
        }
        out.push_back(doc.object());
    }
    return out;
}

QStringList heldInEventLogs(const QStringList &paths)
{
    std::map<QString, int> down;
    for (const QString &path : paths) {
        for (const QJsonObject &e : readEventLog(path)) {
            const QString kind = e.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("key")) {
                const QString name = QStringLiteral("key %1").arg(e.value(QStringLiteral("keyCode")).toInt());
                down[name] += e.value(QStringLiteral("down")).toBool() ? 1 : -1;
            } else if (kind == QLatin1String("mouse")) {
                const int type = e.value(QStringLiteral("type")).toInt();
                const int button = e.value(QStringLiteral("button")).toInt();
                if (type == 1 || type == 3 || type == 25)
                    ++down[QStringLiteral("button %1").arg(button)];
                else if (type == 2 || type == 4 || type == 26)
                    --down[QStringLiteral("button %1").arg(button)];
            }
        }
    }
    QStringList out;
    for (const auto &d : down)
        for (int n = 0; n < d.second; ++n)
            out << d.first;
    return out;
}

} // namespace quill::test
