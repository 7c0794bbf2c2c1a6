/*
 * Packs and unpacks the length-prefixed frames of a virtual device's socket and turns the device's
 * identity into JSON and back. Both encodeFrame overloads build a frame in one new buffer;
 * takeFrame is readFrame plus a copy of the payload and the removal of the frame's bytes.
 * identityFromJson checks what identityToJson writes, since the text comes from another process,
 * and it goes through readInt for the numbers.
 */
#include "platform/VirtualHidFrames.h"

#include "common/Bytes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quill::platform {

QByteArray encodeFrame(char type, const uint8_t *payload, size_t length)
{
    // Four length bytes, one type byte, then the payload: 3 payload bytes make a frame of 8 whose
    // length field says 4.
    QByteArray frame(static_cast<int>(5 + length), Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(frame.data());
    putLE<uint32_t>(p, static_cast<uint32_t>(length + 1));
    p[4] = static_cast<uint8_t>(type);
    // An empty payload may come with a null pointer, which memcpy must not be given.
    if (length)
        std::memcpy(p + 5, payload, length);
    return frame;
}

QByteArray encodeFrame(char type, const QByteArray &payload)
{
    return encodeFrame(type, reinterpret_cast<const uint8_t *>(payload.constData()), static_cast<size_t>(payload.size()));
}

// `offset` and the outputs change only on Complete, so after NeedMore the caller can add bytes and
// call again with the same offset.
FrameStatus readFrame(const QByteArray &buffer, int &offset, char &type, const char *&payload, int &length)
{
    const int left = buffer.size() - offset;
    if (left < 4)
        return FrameStatus::NeedMore;
    const char *at = buffer.constData() + offset;
    const uint32_t frameLength = getLE<uint32_t>(reinterpret_cast<const uint8_t *>(at));
    // Zero is impossible because the type byte is counted. This is tested before the wait for more
    // bytes, or a senseless length would keep the reader waiting for data that never comes.
    if (frameLength == 0 || frameLength > kMaxFrameLength)
        return FrameStatus::Corrupt;
    // `left` is at least 4 here, so the unsigned subtraction cannot wrap.
    if (static_cast<uint32_t>(left) - 4 < frameLength)
        return FrameStatus::NeedMore;
    type = at[4];
    // Valid only until `buffer` is changed or destroyed.
    payload = at + 5;
    length = static_cast<int>(frameLength - 1);
    offset += static_cast<int>(4 + frameLength);
    return FrameStatus::Complete;
}

FrameStatus takeFrame(QByteArray &buffer, char &type, QByteArray &payload)
{
    int offset = 0;
    const char *data = nullptr;
    int length = 0;
    const FrameStatus status = readFrame(buffer, offset, type, data, length);
    if (status == FrameStatus::Complete) {
        // A real copy, since the next line moves the buffer's bytes.
        payload = QByteArray(data, length);
        buffer.remove(0, offset);
    }
    return status;
}

QByteArray identityToJson(const VirtualDeviceIdentity &id)
{
    const HidDeviceProperties &p = id.properties;
    QJsonObject o;
    o[QStringLiteral("vendorId")] = p.vendorId;
    o[QStringLiteral("productId")] = p.productId;
    o[QStringLiteral("product")] = p.product;
    o[QStringLiteral("manufacturer")] = p.manufacturer;
    o[QStringLiteral("serial")] = p.serialNumber;
    o[QStringLiteral("maxInputReportSize")] = p.maxInputReportSize;
    o[QStringLiteral("maxOutputReportSize")] = p.maxOutputReportSize;
    o[QStringLiteral("interface")] = p.interfaceNumber;
    // Leaving the key out differs from an empty object: the reader sets hasStrings from its mere
    // presence.
    if (id.hasStrings) {
        QJsonObject strings;
        for (const auto &s : id.strings)
            strings[QString::number(s.first)] = toHex(s.second.data(), s.second.size(), 0).toLower();
        o[QStringLiteral("strings")] = strings;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An absent key is accepted and gives 0, whatever `out` held before; a present one must be a whole
// number in lo..hi.
static bool readInt(const QJsonObject &o, const char *key, int lo, int hi, int &out, QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        out = 0;
        return true;
    }
    const double d = v.toDouble(-1e18);
    // The range tests come first, so the conversion to int cannot overflow. 3.5 becomes 3, differs
    // from the original and is refused.
    if (!v.isDouble() || d < lo || d > hi || d != static_cast<int>(d)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a number in %2..%3").arg(QLatin1String(key)).arg(lo).arg(hi);
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

bool identityFromJson(const QByteArray &json, VirtualDeviceIdentity &id, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    int vendor = 0, product = 0, in = 0, out = 0, iface = -1;
    // Stops at the first bad number, so `error` names that one and `id` is still untouched.
    if (!readInt(o, "vendorId", 0, 0xFFFF, vendor, error) || !readInt(o, "productId", 0, 0xFFFF, product, error)
        || !readInt(o, "maxInputReportSize", 0, kMaxReportSize, in, error)
        || !readInt(o, "maxOutputReportSize", 0, kMaxReportSize, out, error) || !readInt(o, "interface", -1, 255, iface, error))
        return false;
    HidDeviceProperties &p = id.properties;
    p.vendorId = static_cast<uint16_t>(vendor);
    p.productId = static_cast<uint16_t>(product);
    p.maxInputReportSize = in;
    p.maxOutputReportSize = out;
    // readInt gives 0 for a missing key, but 0 is a real interface number, so absence is looked up
    // again and becomes -1.
    p.interfaceNumber = o.contains(QStringLiteral("interface")) ? iface : -1;
    // Missing texts, or values that are not strings, become empty and are no error.
    p.product = o.value(QStringLiteral("product")).toString();
    p.manufacturer = o.value(QStringLiteral("manufacturer")).toString();
    p.serialNumber = o.value(QStringLiteral("serial")).toString();
    id.strings.clear();
    id.hasStrings = o.contains(QStringLiteral("strings"));
    const QJsonObject strings = o.value(QStringLiteral("strings")).toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        bool ok = false;
        const int index = it.key().toInt(&ok);
        std::vector<uint8_t> bytes;
        // Keys must be descriptor indexes in 0..255, so "256" or "x" fails. The bytes include the
        // descriptor's own length byte, which cannot count beyond 255.
        if (!ok || index < 0 || index > 255 || !parseHexBytes(it.value().toString(), bytes) || bytes.size() > 255) {
            if (error)
                *error = QStringLiteral("string descriptor \"%1\" is not an index with hex bytes").arg(it.key());
            return false;
        }
        id.strings[index] = std::move(bytes);
    }
    return true;
}

} // namespace quill::platform
