#pragma once
// The pen record: one per pen (large pen = slot 0, thin pen = slot 1). The
// agent sends all 12,952 bytes with 'tbF$'; the driver keeps one per pen slot
// and reads the two pressure curves, the tilt factor and the double-click
// distance from it. Bytes cross only through encodePenNode / decodePenNode.

#include "common/KeyNode.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace quill {

constexpr size_t kPenNodeSize = 12952;
constexpr int kPenButtonSlots = 5; // slot 0 is the eraser end

// A pressure curve: p0 is the input where the curve starts, (px, py) the
// control point (py measured down from full output), p2 the input where the
// curve reaches full output. {0, 0.5, 0.5, 1} is the straight line.
struct tagPressBezier
{
    float p0 = 0;
    float px = 0;
    float py = 0;
    float p2 = 0;
};

struct tagPenbtnNode
{
    uint64_t Link = 0;            // pointer-sized in the agent's record; carried, never read
    tagKeyNode Key;
    uint8_t reserved[4] = {};
};

struct tagPenNode
{
    uint64_t DeviceId = 0;        // device selector of the command
    uint8_t Flag = 0;             // the agent's own flag byte
    uint8_t reserved9 = 0;
    int16_t PenIndex = 0;         // 0 large pen, 1 thin pen
    tagPressBezier PenCurve;
    tagPressBezier EraseCurve;
    uint8_t reserved44[4] = {};
    tagPenbtnNode PenBtn[kPenButtonSlots];
    float Tilt = 0;               // tilt factor
    // HoverClick .. Distance form the agent's press-and-hold group.
    int32_t HoverClick = 0;
    uint8_t PressHold = 0;
    uint8_t reserved12937[3] = {};
    float Speed = 0;
    float Duration = 0;
    float Distance = 0;           // double-click distance in points
};

static_assert(sizeof(tagPressBezier) == 16, "tagPressBezier is 16 bytes");
static_assert(sizeof(tagPenbtnNode) == 2576, "tagPenbtnNode is 2576 bytes");
static_assert(offsetof(tagPenbtnNode, Key) == 8, "layout");
static_assert(offsetof(tagPenbtnNode, reserved) == 2572, "layout");
static_assert(sizeof(tagPenNode) == kPenNodeSize, "tagPenNode is 12952 bytes");
static_assert(offsetof(tagPenNode, DeviceId) == 0, "layout");
static_assert(offsetof(tagPenNode, Flag) == 8, "layout");
static_assert(offsetof(tagPenNode, PenIndex) == 10, "layout");
static_assert(offsetof(tagPenNode, PenCurve) == 12, "layout");
static_assert(offsetof(tagPenNode, EraseCurve) == 28, "layout");
static_assert(offsetof(tagPenNode, reserved44) == 44, "layout");
static_assert(offsetof(tagPenNode, PenBtn) == 48, "layout");
static_assert(offsetof(tagPenNode, Tilt) == 12928, "layout");
static_assert(offsetof(tagPenNode, HoverClick) == 12932, "layout");
static_assert(offsetof(tagPenNode, PressHold) == 12936, "layout");
static_assert(offsetof(tagPenNode, Speed) == 12940, "layout");
static_assert(offsetof(tagPenNode, Duration) == 12944, "layout");
static_assert(offsetof(tagPenNode, Distance) == 12948, "layout");

void encodePressBezier(const tagPressBezier &curve, uint8_t *out);   // 16 bytes
tagPressBezier decodePressBezier(const uint8_t *data);               // 16 bytes

// Writes the record's 12,952 bytes to `out`; reserved bytes go out as zero.
void encodePenNode(const tagPenNode &pen, uint8_t *out);
QByteArray encodePenNode(const tagPenNode &pen);

// Reads a record from `length` bytes: missing bytes read as zero, bytes past
// the record are ignored. A button text that fills its whole array loses its
// last byte, so that every text read is terminated.
void decodePenNode(const uint8_t *data, size_t length, tagPenNode &pen);
tagPenNode decodePenNode(const QByteArray &bytes);

} // namespace quill
