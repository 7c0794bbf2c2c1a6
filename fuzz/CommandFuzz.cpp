// Arbitrary payloads of arbitrary length to every command of the command
// channel, with devices of every kind listed.

#include "FuzzSupport.h"

#include "driver/CommandChannel.h"
#include "platform/AppleEvents.h"

#include <cstddef>
#include <cstdint>

using namespace quill;

namespace {

using driver::fourCC;

// Every code the driver serves but 'Quit', and one it does not know.
const uint32_t kCodes[] = {
    fourCC("TDvg"), fourCC("TDtp"), fourCC("TbID"), fourCC("HDID"), 0x74624610, 0x74624612, 0x74624614,
    fourCC("tbF "), fourCC("tbF("), fourCC("tbF0"), fourCC("tbF$"), fourCC("tbF6"), fourCC("tbF@"),
    fourCC("tbFB"), fourCC("tbFD"), fourCC("tbFF"), fourCC("tbFx"), fourCC("tbFH"), fourCC("tbFP"),
    0x74624660, fourCC("tbFX"), fourCC("tbFd"), fourCC("tbFf"), fourCC("tbFt"), fourCC("tbFV"),
    fourCC("tbFp"), fourCC("tbFr"), fourCC("tbFb"), fourCC("ABCD"),
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::Driver *driver = new fuzz::Driver;
    if (size < 1)
        return 0;
    platform::AppleEvent event;
    event.eventClass = QStringLiteral("tBcl");
    event.eventId = QStringLiteral("tbCt");
    // The first byte picks the command; above the table, the code itself is
    // taken from the input (any four bytes, any length of 'tbCm').
    const size_t count = sizeof kCodes / sizeof kCodes[0];
    size_t at = 1;
    if (data[0] < count) {
        event.params.insert(QStringLiteral("tbCm"), platform::codeData(kCodes[data[0]]));
    } else if (data[0] < 250) {
        const size_t n = std::min<size_t>(size - 1, data[0] % 6);
        event.params.insert(QStringLiteral("tbCm"), QByteArray(reinterpret_cast<const char *>(data + 1), int(n)));
        at += n;
    }
    if (data[0] != 255) // 255: no 'tbCD' at all
        event.params.insert(QStringLiteral("tbCD"), QByteArray(reinterpret_cast<const char *>(data + at), int(size - at)));
    platform::AEParams reply;
    driver::stAEHandler_DeviceControl(event, reply);
    driver->center.posted.clear();
    driver->hid.clearWrites();
    return 0;
}
