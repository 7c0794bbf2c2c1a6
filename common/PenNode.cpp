/*
 * Converts the pen record between its struct and its fixed 12,952-byte little-endian form.
 * Encoding zeroes the buffer, then puts each field at its struct offset; decoding reads the same
 * offsets through a bounded RecordReader. The QByteArray overloads only supply or unwrap the
 * buffer for the pointer versions. A field added to the record needs a line in both directions, or
 * it is lost on the way.
 */
#include "common/PenNode.h"

#include "common/Bytes.h"
#include "common/RecordReader.h"

#include <cstring>

namespace quill {

#define QUILL_OFF(field) offsetof(tagPenNode, field)

void encodePressBezier(const tagPressBezier &curve, uint8_t *out)
{
    putFloatLE(out + 0, curve.p0);
    putFloatLE(out + 4, curve.px);
    putFloatLE(out + 8, curve.py);
    putFloatLE(out + 12, curve.p2);
}

// Takes 16 bytes unchecked, so a caller whose payload may be short has to pad it first.
tagPressBezier decodePressBezier(const uint8_t *data)
{
    tagPressBezier curve;
    curve.p0 = getFloatLE(data + 0);
    curve.px = getFloatLE(data + 4);
    curve.py = getFloatLE(data + 8);
    curve.p2 = getFloatLE(data + 12);
    return curve;
}

void encodePenNode(const tagPenNode &pen, uint8_t *out)
{
    // No later line touches the reserved bytes; this fill alone makes them zero.
    std::memset(out, 0, kPenNodeSize);
    putLE<uint64_t>(out + QUILL_OFF(DeviceId), pen.DeviceId);
    out[QUILL_OFF(Flag)] = pen.Flag;
    putLE<int16_t>(out + QUILL_OFF(PenIndex), pen.PenIndex);
    encodePressBezier(pen.PenCurve, out + QUILL_OFF(PenCurve));
    encodePressBezier(pen.EraseCurve, out + QUILL_OFF(EraseCurve));
    for (int i = 0; i < kPenButtonSlots; ++i) {
        // Slots lie 2,576 bytes apart from offset 48: slot 1 starts at 2,624, its Key at 2,632 and
        // its text at 2,636.
        uint8_t *slot = out + QUILL_OFF(PenBtn) + i * sizeof(tagPenbtnNode);
        const tagPenbtnNode &b = pen.PenBtn[i];
        putLE<uint64_t>(slot + offsetof(tagPenbtnNode, Link), b.Link);
        uint8_t *key = slot + offsetof(tagPenbtnNode, Key);
        putLE<int16_t>(key + offsetof(tagKeyNode, id), b.Key.id);
        putLE<int16_t>(key + offsetof(tagKeyNode, Actid), b.Key.Actid);
        // The whole array goes out, including whatever follows the terminator.
        std::memcpy(key + offsetof(tagKeyNode, data), b.Key.data, kKeyNodeDataSize);
    }
    putFloatLE(out + QUILL_OFF(Tilt), pen.Tilt);
    putLE<int32_t>(out + QUILL_OFF(HoverClick), pen.HoverClick);
    out[QUILL_OFF(PressHold)] = pen.PressHold;
    putFloatLE(out + QUILL_OFF(Speed), pen.Speed);
    putFloatLE(out + QUILL_OFF(Duration), pen.Duration);
    putFloatLE(out + QUILL_OFF(Distance), pen.Distance);
}

QByteArray encodePenNode(const tagPenNode &pen)
{
    QByteArray bytes(int(kPenNodeSize), '\0');
    encodePenNode(pen, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

void decodePenNode(const uint8_t *data, size_t length, tagPenNode &pen)
{
    const RecordReader in(data, length);
    // Every member is assigned below, reserved ones too, so a reused `pen` keeps nothing of its
    // earlier contents.
    pen.DeviceId = in.get<uint64_t>(QUILL_OFF(DeviceId));
    pen.Flag = in.get<uint8_t>(QUILL_OFF(Flag));
    pen.reserved9 = 0;
    pen.PenIndex = in.get<int16_t>(QUILL_OFF(PenIndex));
    uint8_t curve[sizeof(tagPressBezier)];
    // The local buffer gives decodePressBezier its full 16 bytes. With 20 bytes received, p0 and
    // px are real while py and p2 become 0.
    in.copy(QUILL_OFF(PenCurve), curve, sizeof curve);
    pen.PenCurve = decodePressBezier(curve);
    in.copy(QUILL_OFF(EraseCurve), curve, sizeof curve);
    pen.EraseCurve = decodePressBezier(curve);
    std::memset(pen.reserved44, 0, sizeof pen.reserved44);
    for (int i = 0; i < kPenButtonSlots; ++i) {
        const size_t slot = QUILL_OFF(PenBtn) + i * sizeof(tagPenbtnNode);
        const size_t key = slot + offsetof(tagPenbtnNode, Key);
        tagPenbtnNode &b = pen.PenBtn[i];
        b.Link = in.get<uint64_t>(slot + offsetof(tagPenbtnNode, Link));
        b.Key.id = in.get<int16_t>(key + offsetof(tagKeyNode, id));
        b.Key.Actid = in.get<int16_t>(key + offsetof(tagKeyNode, Actid));
        in.copy(key + offsetof(tagKeyNode, data), b.Key.data, kKeyNodeDataSize);
        // Text of 2,560 bytes without a NUL keeps its first 2,559.
        b.Key.data[kKeyNodeDataSize - 1] = '\0';
        std::memset(b.reserved, 0, sizeof b.reserved);
    }
    pen.Tilt = in.getFloat(QUILL_OFF(Tilt));
    pen.HoverClick = in.get<int32_t>(QUILL_OFF(HoverClick));
    pen.PressHold = in.get<uint8_t>(QUILL_OFF(PressHold));
    std::memset(pen.reserved12937, 0, sizeof pen.reserved12937);
    pen.Speed = in.getFloat(QUILL_OFF(Speed));
    pen.Duration = in.getFloat(QUILL_OFF(Duration));
    pen.Distance = in.getFloat(QUILL_OFF(Distance));
}

tagPenNode decodePenNode(const QByteArray &bytes)
{
    tagPenNode pen;
    decodePenNode(reinterpret_cast<const uint8_t *>(bytes.constData()),
                  static_cast<size_t>(bytes.size()), pen);
    return pen;
}

#undef QUILL_OFF

} // namespace quill
