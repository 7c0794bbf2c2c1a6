#include "agent/store/XMLValues.h"

#include "common/Bytes.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace quill::xmlvalue {

int64_t toInt64(const QString &text)
{
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok, 10);
    return ok ? int64_t(v) : 0;
}

int16_t toInt16(const QString &text)
{
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return 0;
    return int16_t(v);
}

uint16_t toUInt16(const QString &text)
{
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < 0 || v > std::numeric_limits<uint16_t>::max())
        return 0;
    return uint16_t(v);
}

int32_t toInt32(const QString &text)
{
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(v);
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
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) >= 9.2e18)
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

} // namespace quill::xmlvalue
