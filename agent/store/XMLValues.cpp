#include "agent/store/XMLValues.h"

#include "common/Bytes.h"

#include <QByteArray>
#include <QDebug>
#include <QDomNamedNodeMap>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <utility>
#include <vector>

#include <cmath>
#include <limits>

namespace quill::xmlvalue {

namespace {

// A base-10 integer in the range of T; missing, unreadable or out of range: 0.
template <typename T>
T integerIn(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < qlonglong(std::numeric_limits<T>::min()) || v > qlonglong(std::numeric_limits<T>::max()))
        return 0;
    return T(v);
}

} // namespace

int64_t toInt64(const QString &text)
{
    return integerIn<int64_t>(text);
}

int16_t toInt16(const QString &text)
{
    return integerIn<int16_t>(text);
}

uint16_t toUInt16(const QString &text)
{
    return integerIn<uint16_t>(text);
}

int32_t toInt32(const QString &text)
{
    return integerIn<int32_t>(text);
}

float toFloat(const QString &text)
{
    bool ok = false;
    float v = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0f;
    return v;
}

int16_t toTruncatedInt16(const QString &text)
{
    // The number is read as the float every number of the files is.
    const float v = toFloat(text);
    if (std::fabs(v) >= 9.2e18f)
        return 0;
    return int16_t(uint16_t(uint64_t(int64_t(std::trunc(v))) & 0xFFFF));
}

QString floatAttribute(float value)
{
    return QString::number(double(value), 'g', 6);
}

QString floatText(float value)
{
    for (int digits = 6; digits < 9; ++digits) {
        QString text = QString::number(double(value), 'g', digits);
        if (text.toFloat() == value)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}

void putUtf8(char *dst, size_t capacity, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    putText(dst, capacity, bytes.constData(), size_t(bytes.size()));
}

QString fromUtf8(const char *src, size_t capacity)
{
    return QString::fromUtf8(src, int(textLength(src, capacity)));
}

QString leftCharacters(const QString &text, int count)
{
    if (text.size() <= count)
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

namespace {

// A character that no XML 1.0 file can hold, not even as a reference: most
// control characters, U+FFFE, U+FFFF and a surrogate without its partner.
bool unwritable(const QChar *p, const QChar *begin, const QChar *end)
{
    const char16_t c = p->unicode();
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(c))
        return p + 1 == end || !QChar::isLowSurrogate(p[1].unicode());
    if (QChar::isLowSurrogate(c))
        return p == begin || !QChar::isHighSurrogate(p[-1].unicode());
    return false;
}

// Where a document's text is written: the text so far, the characters left
// out, and the declared encoding when it cannot hold every character (null
// for the Unicode encodings).
struct Writer
{
    QString out;
    int dropped = 0;
    QTextCodec *narrow = nullptr;

    // True when the declared encoding cannot hold the character at `p`
    // (a surrogate pair counts as one character).
    bool unencodable(const QChar *p, int length) const
    {
        if (!narrow || p->unicode() < 0x80)
            return false;
        if (narrow->mibEnum() == 4) // ISO-8859-1
            return p->unicode() > 0xFF;
        return !narrow->canEncode(QString(p, length));
    }

    // Escapes `text`; characters no XML file can hold are left out, so that
    // the file still parses, and characters the declared encoding cannot hold
    // are written as references, so that none is lost.
    void appendEscaped(const QString &text, bool attribute)
    {
        const QChar *begin = text.constData();
        const QChar *end = begin + text.size();
        const QChar *run = begin;
        for (const QChar *p = begin; p != end; ++p) {
            const char16_t c = p->unicode();
            const char *entity = nullptr;
            switch (c) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '\r': entity = "&#13;"; break;
            case '"': entity = attribute ? "&quot;" : nullptr; break;
            case '\n': entity = attribute ? "&#10;" : nullptr; break;
            case '\t': entity = attribute ? "&#9;" : nullptr; break;
            default:
                if (unwritable(p, begin, end)) {
                    out.append(run, int(p - run));
                    run = p + 1;
                    ++dropped;
                } else if (c >= 0x80 && narrow) {
                    const bool pair = QChar::isHighSurrogate(c);
                    if (unencodable(p, pair ? 2 : 1)) {
                        out.append(run, int(p - run));
                        const uint code = pair ? QChar::surrogateToUcs4(p[0], p[1]) : uint(c);
                        out.append(QLatin1String("&#x")).append(QString::number(code, 16)).append(QLatin1Char(';'));
                        p += pair ? 1 : 0;
                        run = p + 1;
                    }
                }
                break;
            }
            if (!entity)
                continue;
            out.append(run, int(p - run));
            out.append(QLatin1String(entity));
            run = p + 1;
        }
        out.append(run, int(end - run));
    }

    // A CDATA section stays one only while the file can hold it as it
    // stands; otherwise its characters are written as escaped text, which
    // reads back the same.
    void appendCData(const QString &text)
    {
        bool asText = text.contains(QLatin1String("]]>"));
        const QChar *begin = text.constData();
        const QChar *end = begin + text.size();
        for (const QChar *p = begin; p != end && !asText; ++p)
            asText = unwritable(p, begin, end) || unencodable(p, p->isHighSurrogate() && p + 1 != end ? 2 : 1);
        if (asText)
            appendEscaped(text, false);
        else
            out.append(QLatin1String("<![CDATA[")).append(text).append(QLatin1String("]]>"));
    }

    // Writes one node; `indent` < 0 writes it inline (inside character content).
    void writeNode(const QDomNode &node, int indent);
};

bool holdsCharacters(const QDomNode &element)
{
    for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isText() || c.isCDATASection() || c.isEntityReference())
            return true;
    }
    return false;
}

void Writer::writeNode(const QDomNode &node, int indent)
{
    const bool block = indent >= 0;
    auto startLine = [&] {
        if (block)
            out.resize(out.size() + indent * 2, QLatin1Char(' '));
    };
    auto endLine = [&] {
        if (block)
            out.append(QLatin1Char('\n'));
    };

    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        const QString tag = element.tagName();
        startLine();
        out.append(QLatin1Char('<')).append(tag);
        const QDomNamedNodeMap map = element.attributes();
        const int count = map.count();
        if (count > 0) {
            std::vector<std::pair<QString, QString>> attributes;
            attributes.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                const QDomAttr a = map.item(i).toAttr();
                attributes.emplace_back(a.name(), a.value());
            }
            std::sort(attributes.begin(), attributes.end());
            for (const auto &a : attributes) {
                out.append(QLatin1Char(' ')).append(a.first).append(QLatin1String("=\""));
                appendEscaped(a.second, true);
                out.append(QLatin1Char('"'));
            }
        }
        if (!element.hasChildNodes()) {
            out.append(QLatin1String("/>"));
            endLine();
            break;
        }
        out.append(QLatin1Char('>'));
        if (!block || holdsCharacters(element)) {
            for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
                writeNode(c, -1);
        } else {
            out.append(QLatin1Char('\n'));
            for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
                writeNode(c, indent + 1);
            startLine();
        }
        out.append(QLatin1String("</")).append(tag).append(QLatin1Char('>'));
        endLine();
        break;
    }
    case QDomNode::TextNode:
        appendEscaped(node.nodeValue(), false);
        break;
    case QDomNode::CDATASectionNode:
        appendCData(node.nodeValue());
        break;
    case QDomNode::EntityReferenceNode:
        out.append(QLatin1Char('&')).append(node.nodeName()).append(QLatin1Char(';'));
        break;
    case QDomNode::CommentNode:
        startLine();
        out.append(QLatin1String("<!--")).append(node.nodeValue()).append(QLatin1String("-->"));
        endLine();
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        startLine();
        out.append(QLatin1String("<?")).append(pi.target());
        if (!pi.data().isEmpty())
            out.append(QLatin1Char(' ')).append(pi.data());
        out.append(QLatin1String("?>"));
        endLine();
        break;
    }
    default:
        break;
    }
}

} // namespace

QByteArray documentText(const QDomDocument &document, int *droppedOut)
{
    bool declared = false;
    QString version = QStringLiteral("1.0");
    QString encoding = QStringLiteral("UTF-8");
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml")) {
            const QString data = n.toProcessingInstruction().data();
            static const QRegularExpression versionRe(QStringLiteral("version\\s*=\\s*[\"']([^\"']+)[\"']"));
            static const QRegularExpression encodingRe(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
            const QRegularExpressionMatch v = versionRe.match(data);
            if (v.hasMatch())
                version = v.captured(1);
            const QRegularExpressionMatch e = encodingRe.match(data);
            if (e.hasMatch())
                encoding = e.captured(1);
            declared = true;
            break;
        }
    }
    QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1());
    if (!codec) {
        codec = QTextCodec::codecForName("UTF-8");
        encoding = QStringLiteral("UTF-8");
    }

    const int mib = codec->mibEnum();
    const bool unicode = mib == 106 || (mib >= 1013 && mib <= 1019);
    Writer writer;
    writer.narrow = unicode ? nullptr : codec;
    QString &out = writer.out;
    // Enough for an exported profile or a small config.xml; a larger one
    // grows by doubling. A fixed 64 K characters made every text, however
    // short, an allocation of 128 KB: the size from which allocators (the
    // sanitizers' always) map memory from the system for each one and hand
    // it back when it is freed.
    out.reserve(1 << 13);
    if (declared) {
        out.append(QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>\n").arg(version, encoding));
    }
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml"))
            continue;
        writer.writeNode(n, 0);
    }
    if (writer.dropped > 0)
        qWarning() << "a settings text held" << writer.dropped
                   << "characters that an XML file cannot hold; they are left out";
    if (droppedOut)
        *droppedOut = writer.dropped;
    if (mib == 106)
        return out.toUtf8();
    return codec->fromUnicode(out);
}

} // namespace quill::xmlvalue
