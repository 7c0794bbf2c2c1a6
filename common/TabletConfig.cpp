/*
 * Converts the mapping record between its struct and the 144 little-endian bytes the agent and
 * driver exchange. Both directions walk the fields in the same order and take each offset from the
 * struct, so they mirror each other line for line; a change to a field's type or place has to be
 * made in both. Encoding writes into a buffer the caller provides, while decoding goes through
 * RecordReader, which bounds every read. The QByteArray overloads wrap the pointer versions and
 * add no rules of their own.
 */
#include "common/TabletConfig.h"

#include "common/Bytes.h"
#include "common/RecordReader.h"

#include <cstring>

namespace quill {

// Offsets come from the struct, and the header's static_asserts pin them: moving a field stops the
// build instead of silently changing the bytes. The macro is undefined at the end because its name
// is tied to this one record type.
#define QUILL_OFF(field) offsetof(tagTabletConfig, field)

// `out` must have room for 144 bytes; no length is passed, so nothing here can check it.
void encodeTabletConfig(const tagTabletConfig &c, uint8_t *out)
{
    // Offsets 26, 82 and 142 hold two reserved bytes each that no line below writes. Without this
    // fill they would carry whatever the buffer held before.
    std::memset(out, 0, kTabletConfigSize);
    putLE<uint64_t>(out + QUILL_OFF(DeviceId), c.DeviceId);
    putLE<int16_t>(out + QUILL_OFF(DeviceControl), c.DeviceControl);
    // The one unsigned 16-bit field; the type matches the decoder's, so an id such as 0x8001 comes
    // back as 32769 and not as a negative number.
    putLE<uint16_t>(out + QUILL_OFF(ProductId), c.ProductId);
    putLE<int16_t>(out + QUILL_OFF(DeviceRingNum), c.DeviceRingNum);
    putLE<int16_t>(out + QUILL_OFF(DeviceKeyNum), c.DeviceKeyNum);
    putLE<int16_t>(out + QUILL_OFF(ScreenId), c.ScreenId);
    // Signed, since a display left of the main one has negative coordinates: -1920 goes out as the
    // bytes 80 F8 and decodes to -1920 again.
    putLE<int16_t>(out + QUILL_OFF(SX), c.SX);
    putLE<int16_t>(out + QUILL_OFF(SY), c.SY);
    putLE<int16_t>(out + QUILL_OFF(SW), c.SW);
    putLE<int16_t>(out + QUILL_OFF(SH), c.SH);
    putFloatLE(out + QUILL_OFF(TX), c.TX);
    putFloatLE(out + QUILL_OFF(TY), c.TY);
    putFloatLE(out + QUILL_OFF(TW), c.TW);
    putFloatLE(out + QUILL_OFF(TH), c.TH);
    putLE<int16_t>(out + QUILL_OFF(Orientation), c.Orientation);
    putLE<int16_t>(out + QUILL_OFF(PannelId), c.PannelId);
    putLE<int16_t>(out + QUILL_OFF(PannelStyle), c.PannelStyle);
    for (int i = 0; i < 4; ++i) {
        // Rectangles lie 8 bytes apart from offset 50, so rectangle 2 starts at 66 and its W is at
        // 70. The fourth ends at 82, where the reserved bytes begin.
        uint8_t *r = out + QUILL_OFF(PictureRect) + i * sizeof(tagPictureRect);
        putLE<int16_t>(r + 0, c.PictureRect[i].X);
        putLE<int16_t>(r + 2, c.PictureRect[i].Y);
        putLE<int16_t>(r + 4, c.PictureRect[i].W);
        putLE<int16_t>(r + 6, c.PictureRect[i].H);
    }
    putFloatLE(out + QUILL_OFF(Opacity), c.Opacity);
    putFloatLE(out + QUILL_OFF(fKX), c.fKX);
    putFloatLE(out + QUILL_OFF(fKY), c.fKY);
    putFloatLE(out + QUILL_OFF(fXLC), c.fXLC);
    putFloatLE(out + QUILL_OFF(fYLC), c.fYLC);
    // Little-endian order puts the low byte, the one the driver reads, first at offset 104.
    putLE<int16_t>(out + QUILL_OFF(DisablePressure), c.DisablePressure);
    putLE<int16_t>(out + QUILL_OFF(DisableInfo), c.DisableInfo);
    putLE<int16_t>(out + QUILL_OFF(DisableQuickKey), c.DisableQuickKey);
    putLE<int16_t>(out + QUILL_OFF(RotateDisableKey), c.RotateDisableKey);
    putLE<int16_t>(out + QUILL_OFF(PrecisionMode), c.PrecisionMode);
    // Four values at 114, 116, 118 and 120, right up to PenOffSet at 122.
    for (int i = 0; i < 4; ++i)
        putLE<int16_t>(out + QUILL_OFF(PrecisionRect) + 2 * i, c.PrecisionRect[i]);
    putLE<int16_t>(out + QUILL_OFF(PenOffSet), c.PenOffSet);
    putLE<int16_t>(out + QUILL_OFF(PenOffSetX), c.PenOffSetX);
    putLE<int16_t>(out + QUILL_OFF(PenOffSetY), c.PenOffSetY);
    // Single-byte fields have no byte order and are stored directly. The two-byte speeds sit
    // between them at 130 and 132, so these flags are not one continuous run.
    out[QUILL_OFF(LargePen_RelativeCoords)] = c.LargePen_RelativeCoords;
    out[QUILL_OFF(ThinPen_RelativeCoords)] = c.ThinPen_RelativeCoords;
    putLE<int16_t>(out + QUILL_OFF(LargePen_Speed), c.LargePen_Speed);
    putLE<int16_t>(out + QUILL_OFF(ThinPen_Speed), c.ThinPen_Speed);
    out[QUILL_OFF(LargePen_DisablePenTilt)] = c.LargePen_DisablePenTilt;
    out[QUILL_OFF(ThinPen_DisablePenTilt)] = c.ThinPen_DisablePenTilt;
    out[QUILL_OFF(LargePen_DisablePenButtons)] = c.LargePen_DisablePenButtons;
    out[QUILL_OFF(ThinPen_DisablePenButtons)] = c.ThinPen_DisablePenButtons;
    out[QUILL_OFF(LargePen_DisableTipClick)] = c.LargePen_DisableTipClick;
    out[QUILL_OFF(ThinPen_DisableTipClick)] = c.ThinPen_DisableTipClick;
    putLE<int16_t>(out + QUILL_OFF(DisbleChangeScreen), c.DisbleChangeScreen);
}

QByteArray encodeTabletConfig(const tagTabletConfig &config)
{
    // The array gets its full size before the pointer version writes through data(), because that
    // version cannot grow it.
    QByteArray bytes(int(kTabletConfigSize), '\0');
    encodeTabletConfig(config, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

tagTabletConfig decodeTabletConfig(const uint8_t *data, size_t length)
{
    const RecordReader in(data, length);
    // The default initializers leave the reserved arrays zero, and no line below reads them from
    // the payload. Decoding and encoding again therefore clears any reserved bytes that were
    // received.
    tagTabletConfig c;
    c.DeviceId = in.get<uint64_t>(QUILL_OFF(DeviceId));
    c.DeviceControl = in.get<int16_t>(QUILL_OFF(DeviceControl));
    c.ProductId = in.get<uint16_t>(QUILL_OFF(ProductId));
    c.DeviceRingNum = in.get<int16_t>(QUILL_OFF(DeviceRingNum));
    c.DeviceKeyNum = in.get<int16_t>(QUILL_OFF(DeviceKeyNum));
    c.ScreenId = in.get<int16_t>(QUILL_OFF(ScreenId));
    c.SX = in.get<int16_t>(QUILL_OFF(SX));
    c.SY = in.get<int16_t>(QUILL_OFF(SY));
    c.SW = in.get<int16_t>(QUILL_OFF(SW));
    c.SH = in.get<int16_t>(QUILL_OFF(SH));
    // The zero fill works by byte, not by field: a payload of 30 bytes supplies only the two low
    // bytes of TX, and the other two count as zero.
    c.TX = in.getFloat(QUILL_OFF(TX));
    c.TY = in.getFloat(QUILL_OFF(TY));
    c.TW = in.getFloat(QUILL_OFF(TW));
    c.TH = in.getFloat(QUILL_OFF(TH));
    c.Orientation = in.get<int16_t>(QUILL_OFF(Orientation));
    c.PannelId = in.get<int16_t>(QUILL_OFF(PannelId));
    c.PannelStyle = in.get<int16_t>(QUILL_OFF(PannelStyle));
    for (int i = 0; i < 4; ++i) {
        const size_t r = QUILL_OFF(PictureRect) + i * sizeof(tagPictureRect);
        c.PictureRect[i].X = in.get<int16_t>(r + 0);
        c.PictureRect[i].Y = in.get<int16_t>(r + 2);
        c.PictureRect[i].W = in.get<int16_t>(r + 4);
        c.PictureRect[i].H = in.get<int16_t>(r + 6);
    }
    c.Opacity = in.getFloat(QUILL_OFF(Opacity));
    // A payload that ends before offset 88 gives a scale of 0 here, not the neutral 1.
    c.fKX = in.getFloat(QUILL_OFF(fKX));
    c.fKY = in.getFloat(QUILL_OFF(fKY));
    c.fXLC = in.getFloat(QUILL_OFF(fXLC));
    // With 100 bytes received, fXLC is the last field with real data; this one and all after it
    // read as zero.
    c.fYLC = in.getFloat(QUILL_OFF(fYLC));
    c.DisablePressure = in.get<int16_t>(QUILL_OFF(DisablePressure));
    c.DisableInfo = in.get<int16_t>(QUILL_OFF(DisableInfo));
    c.DisableQuickKey = in.get<int16_t>(QUILL_OFF(DisableQuickKey));
    c.RotateDisableKey = in.get<int16_t>(QUILL_OFF(RotateDisableKey));
    c.PrecisionMode = in.get<int16_t>(QUILL_OFF(PrecisionMode));
    for (int i = 0; i < 4; ++i)
        c.PrecisionRect[i] = in.get<int16_t>(QUILL_OFF(PrecisionRect) + 2 * i);
    c.PenOffSet = in.get<int16_t>(QUILL_OFF(PenOffSet));
    c.PenOffSetX = in.get<int16_t>(QUILL_OFF(PenOffSetX));
    c.PenOffSetY = in.get<int16_t>(QUILL_OFF(PenOffSetY));
    c.LargePen_RelativeCoords = in.get<uint8_t>(QUILL_OFF(LargePen_RelativeCoords));
    c.ThinPen_RelativeCoords = in.get<uint8_t>(QUILL_OFF(ThinPen_RelativeCoords));
    c.LargePen_Speed = in.get<int16_t>(QUILL_OFF(LargePen_Speed));
    c.ThinPen_Speed = in.get<int16_t>(QUILL_OFF(ThinPen_Speed));
    c.LargePen_DisablePenTilt = in.get<uint8_t>(QUILL_OFF(LargePen_DisablePenTilt));
    c.ThinPen_DisablePenTilt = in.get<uint8_t>(QUILL_OFF(ThinPen_DisablePenTilt));
    c.LargePen_DisablePenButtons = in.get<uint8_t>(QUILL_OFF(LargePen_DisablePenButtons));
    c.ThinPen_DisablePenButtons = in.get<uint8_t>(QUILL_OFF(ThinPen_DisablePenButtons));
    c.LargePen_DisableTipClick = in.get<uint8_t>(QUILL_OFF(LargePen_DisableTipClick));
    c.ThinPen_DisableTipClick = in.get<uint8_t>(QUILL_OFF(ThinPen_DisableTipClick));
    c.DisbleChangeScreen = in.get<int16_t>(QUILL_OFF(DisbleChangeScreen));
    return c;
}

tagTabletConfig decodeTabletConfig(const QByteArray &bytes)
{
    // An empty array has length 0, so every field decodes to zero.
    return decodeTabletConfig(reinterpret_cast<const uint8_t *>(bytes.constData()),
                              static_cast<size_t>(bytes.size()));
}

#undef QUILL_OFF

} // namespace quill
