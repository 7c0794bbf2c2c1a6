#pragma once
// The frames of a virtual HID device's socket, in both directions: a
// little-endian u32 length counting the type byte and the payload, one type
// byte, the payload. 'D' (device to host, first frame) carries the device's
// identity as JSON, 'I' an input report, 'O' an output report (report id
// first in both).

#include "platform/HidManager.h"

#include <QByteArray>
#include <map>
#include <vector>

namespace quill::platform {

constexpr char kFrameIdentity = 'D';
constexpr char kFrameInput = 'I';
constexpr char kFrameOutput = 'O';
// No report or identity comes near this; a larger length means a broken stream.
constexpr uint32_t kMaxFrameLength = 1u << 20;

QByteArray encodeFrame(char type, const QByteArray &payload);
QByteArray encodeFrame(char type, const uint8_t *payload, size_t length);

enum class FrameStatus { Complete, NeedMore, Corrupt };

// Takes the first complete frame off `buffer`.
FrameStatus takeFrame(QByteArray &buffer, char &type, QByteArray &payload);
// Reads the frame at `offset` of `buffer` and moves `offset` past it; the
// payload is left where it is (`payload` points into `buffer`). A reader
// taking many frames from one buffer thus moves no bytes per frame.
FrameStatus readFrame(const QByteArray &buffer, int &offset, char &type, const char *&payload, int &length);

// The identity a virtual device announces.
struct VirtualDeviceIdentity {
    HidDeviceProperties properties;
    // String descriptors by index, as the device sends them (length byte first).
    std::map<int, std::vector<uint8_t>> strings;
    // False when the identity has no "strings" at all: raw USB requests cannot
    // reach the device (as when its USB interface cannot be opened).
    bool hasStrings = true;
};

QByteArray identityToJson(const VirtualDeviceIdentity &identity);
// False, with `error` set, when the JSON is not an identity.
bool identityFromJson(const QByteArray &json, VirtualDeviceIdentity &identity, QString *error);

} // namespace quill::platform
