#include "platform/KeyNames.h"

#include <QKeySequence>

namespace quill::platform {

QString localModifierName(const QString &designWord)
{
    static const struct
    {
        QLatin1String design, local;
    } kNames[] = {
        {QLatin1String("Command"), QLatin1String("Ctrl")},
        {QLatin1String("Option"), QLatin1String("Alt")},
        {QLatin1String("Control"), QLatin1String("Super")},
        {QLatin1String("Shift"), QLatin1String("Shift")},
    };
    for (const auto &n : kNames)
        if (designWord == n.design)
            return n.local;
    return QString();
}

QString localKeyName(const QString &recordedText)
{
    // The recording lower-cases Qt's text of the key; reading it back names
    // the same key, whose native text is then the one a Linux user knows.
    // Anything that does not read back as one plain key stays as recorded.
    if (recordedText.isEmpty())
        return recordedText;
    const QKeySequence sequence = QKeySequence::fromString(recordedText, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return recordedText;
    const int key = sequence[0];
    if ((key & Qt::KeyboardModifierMask) != 0 || key == Qt::Key_unknown)
        return recordedText;
    const QString native = QKeySequence(key).toString(QKeySequence::NativeText);
    return native.compare(recordedText, Qt::CaseInsensitive) == 0 ? native : recordedText;
}

} // namespace quill::platform
