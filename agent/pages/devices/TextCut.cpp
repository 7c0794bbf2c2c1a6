#include "agent/pages/devices/TextCut.h"

namespace quill {

QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = qMax(0, maxBytes);
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

QString unitPrefix(const QString &text, int units)
{
    if (text.size() <= units)
        return text;
    int end = qMax(0, units);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace quill
