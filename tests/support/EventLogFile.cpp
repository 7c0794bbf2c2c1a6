#include "support/EventLogFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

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

} // namespace quill::test
