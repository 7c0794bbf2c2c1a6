#include "common/XmlDepth.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quill {

namespace {

enum class Scan { Passed, Refused, NeedsReader };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Follows the markup of an ASCII-compatible document byte by byte. Every
// construct is read the one way any parser reads it; what parsers could
// read two ways (a document type with a subset or a ">" in a literal, a
// closing tag that matches no open element) is refused, so no parser sees
// an element the scan did not count. `at` is the offset of the refusal.
Scan scan(const QByteArray &bytes, int limit, XmlRefusal &why, qint64 &at)
{
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    for (int i = 0; i < 4 && i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(begin[i]);
        if (c == 0 || c == 0xFE || c == 0xFF)
            return Scan::NeedsReader;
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
    auto refuse = [&](const char *where, const char *reason) {
        why.reason = QString::fromLatin1(reason);
        at = where - begin;
        return Scan::Refused;
    };
    auto nameEnd = [end](const char *p) {
        while (p < end && !isSpace(*p) && *p != '>' && *p != '/')
            ++p;
        return p;
    };
    // The names of the open elements, never more than `limit` + 1 of them.
    struct Name
    {
        const char *at;
        size_t size;
        bool operator==(const Name &o) const { return size == o.size && std::memcmp(at, o.at, size) == 0; }
    };
    std::vector<Name> open;
    const char *p = begin;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!p || p + 1 >= end)
            break;
        const char *tag = p;
        if (p[1] == '/') {
            const char *name = p + 2;
            const char *nameStop = nameEnd(name);
            if (open.empty() || !(open.back() == Name{name, size_t(nameStop - name)}))
                return refuse(tag, "a closing tag that matches no open element");
            open.pop_back();
            p = after(nameStop, ">");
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
            } else if (startsWith(p, "<!DOCTYPE")) {
                // A property list's document type names its public and
                // system identifiers and ends at the first ">". A subset may
                // declare entities; a quoted "[", "<" or ">" lets parsers
                // disagree on where the declaration ends.
                char quote = 0;
                for (p += 9; p < end; ++p) {
                    if (quote) {
                        if (*p == quote)
                            quote = 0;
                        else if (*p == '<' || *p == '>' || *p == '[')
                            return refuse(tag, "a document type with markup inside a quoted literal");
                    } else if (*p == '"' || *p == '\'') {
                        quote = *p;
                    } else if (*p == '[') {
                        return refuse(tag, "a document type with an internal subset");
                    } else if (*p == '<') {
                        return refuse(tag, "a document type that is not closed");
                    } else if (*p == '>') {
                        break;
                    }
                }
                if (p < end)
                    ++p;
            } else {
                return refuse(tag, "a declaration outside a document type");
            }
            continue;
        }
        // A start tag ends at the first ">" outside its quoted values.
        const char *name = p + 1;
        const char *nameStop = nameEnd(name);
        char quote = 0;
        for (p = nameStop; p < end; ++p) {
            if (quote) {
                if (*p == quote)
                    quote = 0;
                else if (*p == '<' || *p == '>')
                    return refuse(tag, "a quoted value holding \"<\" or \">\"");
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '>' || *p == '<') {
                break;
            }
        }
        if (p >= end)
            break; // not closed: the parser says where
        if (*p == '<')
            return refuse(tag, "a start tag that is not closed");
        if (p[-1] != '/') {
            if (int(open.size()) >= limit) {
                why.tooDeep = true;
                why.reason = QStringLiteral("elements nested deeper than %1 levels").arg(limit);
                at = tag - begin;
                return Scan::Refused;
            }
            open.push_back(Name{name, size_t(nameStop - name)});
        }
        ++p;
    }
    return Scan::Passed;
}

// The same rule for text the scan cannot read byte by byte.
bool refusedByReader(const QByteArray &bytes, int limit, XmlRefusal &why)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD
            && (reader.text().contains(QLatin1Char('[')) || !reader.entityDeclarations().isEmpty())) {
            why.reason = QStringLiteral("a document type with an internal subset");
        } else if (token == QXmlStreamReader::StartElement && ++depth > limit) {
            why.tooDeep = true;
            why.reason = QStringLiteral("elements nested deeper than %1 levels").arg(limit);
        } else {
            if (token == QXmlStreamReader::EndElement)
                --depth;
            continue;
        }
        why.line = int(reader.lineNumber());
        why.column = int(reader.columnNumber());
        return true;
    }
    if (!reader.hasError())
        return false;
    why.reason = reader.errorString();
    why.line = int(reader.lineNumber());
    why.column = int(reader.columnNumber());
    return true;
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

bool XmlRefused(const QByteArray &bytes, int limit, XmlRefusal &why)
{
    why = XmlRefusal();
    qint64 at = 0;
    switch (scan(bytes, limit, why, at)) {
    case Scan::Passed:
        return false;
    case Scan::Refused:
        lineAndColumn(bytes, at, why.line, why.column);
        return true;
    case Scan::NeedsReader:
        break;
    }
    return refusedByReader(bytes, limit, why);
}

} // namespace quill
