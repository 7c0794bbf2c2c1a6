#pragma once
// How the settings files spell numbers and texts, shared by every section of
// the store: integers as plain decimal, floats in the C locale, texts put
// into fixed arrays cut at a UTF-8 character boundary.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quill::xmlvalue {

// Names that the settings files use in many places.
inline const QString kApp = QStringLiteral("App");
inline const QString kPath = QStringLiteral("path");
inline const QString kId = QStringLiteral("id");
inline const QString kName = QStringLiteral("name");

// A base-10 integer read as int16; missing, unreadable or out of range: 0.
int16_t toInt16(const QString &text);
// A base-10 integer read as uint16 (same rules).
uint16_t toUInt16(const QString &text);
// A base-10 integer read as int32 (same rules).
int32_t toInt32(const QString &text);
// A base-10 integer read as 64 bits (same rules).
int64_t toInt64(const QString &text);
// A decimal number as float; missing, unreadable or not finite: 0.
float toFloat(const QString &text);
// A decimal number read as float, cut towards zero, of which the low 16
// bits count.
int16_t toTruncatedInt16(const QString &text);
// An integer that counts as on when it is not 0.
inline bool toFlag(const QString &text) { return toInt64(text) != 0; }

// A float attribute: general format, at most six significant digits.
QString floatAttribute(float value);
// A float element text: the shortest decimal that reads back as the same float.
QString floatText(float value);
inline QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// A text into a fixed array: UTF-8, terminated, cut at a character boundary.
void putUtf8(char *dst, size_t capacity, const QString &text);
template <size_t N>
inline void putUtf8(char (&dst)[N], const QString &text) { putUtf8(dst, N, text); }
// A fixed array's text (stops at the terminator or the array's end).
QString fromUtf8(const char *src, size_t capacity);
template <size_t N>
inline QString fromUtf8(const char (&src)[N]) { return fromUtf8(src, N); }

// The first `count` characters, never splitting a surrogate pair.
QString leftCharacters(const QString &text, int count);

// Clears a plain record to zero bytes, as a record "made all zero" is.
template <typename T>
inline void zeroRecord(T &record)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain records only");
    std::memset(static_cast<void *>(&record), 0, sizeof(T));
}

// The text of a settings document: indented by two spaces per level,
// attributes in name order (so that the same document always gives the same
// bytes), in the encoding its XML declaration names (UTF-8 by default).
// Characters that no XML file can hold are left out (with a warning, and
// counted in `dropped` when given), so that what is written always parses.
QByteArray documentText(const QDomDocument &document, int *dropped = nullptr);

// The element's text (empty for a null element).
inline QString textOf(const QDomNode &node) { return node.toElement().text(); }

} // namespace quill::xmlvalue
