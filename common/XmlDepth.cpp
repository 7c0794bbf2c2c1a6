#include "common/XmlDepth.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

// Where a document first nests deeper than `limit` levels: the offset of the
// element's "<" in `bytes`, or -1 when none does. `exact` is cleared when the
// bytes need the full reader.
qint64 tooDeepAt(const QByteArray &bytes, int limit, bool &exact)
{
    exact = true;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    for (int i = 0; i < 4 && i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(begin[i]);
        if (c == 0 || c == 0xFE || c == 0xFF) {
            exact = false;
            return -1;
        }
    }
    // The end of `needle` at or after `from`, or `end`.
    auto after = [end](const char *from, const char *needle) {
        const size_t n = std::strlen(needle);
        const char *found = std::search(from, end, needle, needle + n);
        return found == end ? end : found + n;
    };
    auto startsWith = [end](const char *p, const char *prefix) {
        const size_t n = std::strlen(prefix);
        return size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
    };
    int depth = 0;
    const char *p = begin;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!p || p + 1 >= end)
            break;
        const char *tag = p;
        if (p[1] == '/') {
            depth = std::max(0, depth - 1);
            p = after(p, ">");
            continue;
        }
        if (p[1] == '?') {
            p = after(p, "?>");
            continue;
        }
        if (p[1] == '!') {
            if (startsWith(p, "<!--")) {
                p = after(p + 4, "-->");
            } else if (startsWith(p, "<![CDATA[")) {
                p = after(p, "]]>");
            } else {
                // A document type without an internal subset (a property
                // list's) ends at its first ">"; one with a subset needs the
                // reader.
                const char *close = after(p, ">");
                if (std::find(p, close, '[') != close) {
                    exact = false;
                    return -1;
                }
                p = close;
            }
            continue;
        }
        // A start tag ends at the first ">" outside its quoted values.
        char quote = 0;
        for (++p; p < end; ++p) {
            if (quote) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '>') {
                break;
            }
        }
        if (p >= end)
            break; // not closed: the parser says where
        if (p[-1] != '/' && ++depth > limit)
            return tag - begin;
        ++p;
    }
    return -1;
}

bool tooDeepByReader(const QByteArray &bytes, int limit, int &line, int &column)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > limit) {
            line = int(reader.lineNumber());
            column = int(reader.columnNumber());
            return true;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Line and column (from 1, in characters) of a byte offset in UTF-8 or
// single-byte text.
void lineAndColumn(const QByteArray &bytes, qint64 offset, int &line, int &column)
{
    const char *begin = bytes.constData();
    const char *at = begin + offset;
    line = 1 + int(std::count(begin, at, '\n'));
    const char *lineStart = at;
    while (lineStart > begin && lineStart[-1] != '\n')
        --lineStart;
    column = 1;
    for (const char *p = lineStart; p < at; ++p) {
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++column;
    }
}

} // namespace

bool NestsDeeperThan(const QByteArray &bytes, int limit, int &line, int &column)
{
    bool exact = true;
    const qint64 deep = tooDeepAt(bytes, limit, exact);
    if (deep >= 0) {
        lineAndColumn(bytes, deep, line, column);
        return true;
    }
    return !exact && tooDeepByReader(bytes, limit, line, column);
}

} // namespace quill
