#pragma once
// The agent's transport to the driver: one command out as an Apple Event
// ('tBcl'/'tbCt') to the process named "QuillmereDriver", one reply in.

#include "common/DriverCommands.h"
#include "platform/AppleEvents.h"

#include <cstdint>

namespace quill::devicelink {

using platform::fourCC;

// A command the driver does not answer within this time has failed; long
// enough for a device write with its pauses on a loaded machine.
constexpr int kCommandTimeoutMs = 4000;
// How often a command the driver did not answer in time is sent in all.
constexpr int kCommandAttempts = 2;

// The driver answered, but not "trOK".
constexpr int kStatusCommandFailed = -10000; // errAEEventFailed
// The reply's data is shorter than the record asked for.
constexpr int kStatusShortReply = -1702;     // errAECorruptData
// Sent without waiting (ReplyNotAwaited): no outcome yet.
constexpr int kStatusNotAwaited = 1;

extern const char *const kDriverProcessName; // "QuillmereDriver"

// Sends `code` with `inputSize` bytes of `input` (none when either is 0) and
// copies the reply's data into `output` when `outputSize` is not 0. Returns
// 0; procNotFound (-600) when no driver runs and nothing was sent;
// errAEDescNotFound (-1701) when the reply lacks 'tbRC' or the data asked
// for; another negative status for a time-out, a refusal or a short reply.
// On a failure `output` is left as it was. Safe from any thread.
int32_t TabletDeviceIOControl(uint32_t code, const void *input, uint32_t inputSize, void *output,
                              uint32_t outputSize);

// While one lives on the main thread, a command there that asks for no reply
// data is sent without waiting: TabletDeviceIOControl returns
// kStatusNotAwaited at once, and a failure is logged, as it would have been,
// when the driver's answer comes to the event loop. The driver still takes
// the commands in the order they were sent. For callers that act on no
// status, so that the window never waits for the driver; on other threads it
// changes nothing.
class ReplyNotAwaited
{
public:
    ReplyNotAwaited();
    ~ReplyNotAwaited();
    ReplyNotAwaited(const ReplyNotAwaited &) = delete;
    ReplyNotAwaited &operator=(const ReplyNotAwaited &) = delete;
};

} // namespace quill::devicelink
