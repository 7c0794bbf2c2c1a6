/*
 * Converts a device summary to its 32-byte form and back. The QByteArray overloads wrap the
 * pointer ones, which take the later fields' positions from the struct's own layout, and the
 * product id is little-endian on any host.
 */
#include "common/DeviceInfo.h"

#include "common/Bytes.h"
#include "common/RecordReader.h"

#include <cstring>

namespace quill {

void encodeDeviceInfo(const tagDeviceInfo &info, uint8_t *out)
{
    // Clears the reserved bytes too, so they go out as zero whatever the struct holds; out must
    // have room for all 32 bytes.
    std::memset(out, 0, kDeviceInfoSize);
    out[0] = info.bPair;
    out[1] = info.bConnect;
    out[2] = info.DevType;
    out[3] = info.KeyNum;
    out[4] = info.RingNum;
    std::memcpy(out + offsetof(tagDeviceInfo, MacAddr), info.MacAddr, kDeviceKeySize);
    std::memcpy(out + offsetof(tagDeviceInfo, mac), info.mac, 6);
    putLE<int32_t>(out + offsetof(tagDeviceInfo, nPid), info.nPid);
}

QByteArray encodeDeviceInfo(const tagDeviceInfo &info)
{
    QByteArray bytes(int(kDeviceInfoSize), '\0');
    encodeDeviceInfo(info, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

tagDeviceInfo decodeDeviceInfo(const uint8_t *data, size_t length)
{
    RecordReader r(data, length);
    tagDeviceInfo info;
    info.bPair = r.get<uint8_t>(0);
    info.bConnect = r.get<uint8_t>(1);
    info.DevType = r.get<uint8_t>(2);
    info.KeyNum = r.get<uint8_t>(3);
    info.RingNum = r.get<uint8_t>(4);
    r.copy(offsetof(tagDeviceInfo, MacAddr), info.MacAddr, kDeviceKeySize);
    // A key field filled to its last byte would arrive unterminated, so that byte is given up.
    info.MacAddr[kDeviceKeySize - 1] = 0;
    r.copy(offsetof(tagDeviceInfo, mac), info.mac, 6);
    info.nPid = r.get<int32_t>(offsetof(tagDeviceInfo, nPid));
    return info;
}

tagDeviceInfo decodeDeviceInfo(const QByteArray &bytes)
{
    return decodeDeviceInfo(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

} // namespace quill
