#pragma once
// One file in a private temporary folder that a fuzz target's input is
// written to, for the readers that take a path.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace quill::fuzz {

struct FileInput
{
    QTemporaryDir dir;
    QString path;

    explicit FileInput(const QString &name)
        : path(dir.filePath(name))
    {
        // Every malformed input logs; the log is not what is tested.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;*.info=false");
    }
    void put(const uint8_t *data, size_t size) const
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
};

} // namespace quill::fuzz
