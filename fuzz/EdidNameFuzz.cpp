// Arbitrary bytes as a display's EDID block (any monitor, or a cable
// adapter, hands us one): the name read from it is printable ASCII and no
// longer than the four descriptors hold.

#include "platform/Displays.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = platform::edidMonitorName(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (name.size() > 4 * 13)
        __builtin_trap();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            __builtin_trap();
    }
    return 0;
}
