#pragma once
// Cutting texts to the room they have, always between characters: a cut
// never leaves half a UTF-8 sequence or half a surrogate pair behind.

#include <QByteArray>
#include <QString>

namespace quill {

// The UTF-8 bytes of the longest prefix of `text` that fits in `maxBytes`.
QByteArray utf8Prefix(const QString &text, int maxBytes);

// The first `units` UTF-16 units of `text`, one fewer when the last would
// be the first half of a surrogate pair.
QString unitPrefix(const QString &text, int units);

} // namespace quill
