/*
 * Picks the uinput node and hands the kernel a report's events, converted to input_event records,
 * in a single write.
 */
#include "platform/UinputWriter.h"

#include <linux/input.h>

#include <algorithm>

#include <unistd.h>

namespace quill::platform {

QByteArray uinputNode()
{
    QByteArray node = qgetenv("QUILLMERE_UINPUT");
    return node.isEmpty() ? QByteArrayLiteral("/dev/uinput") : node;
}

bool writeEvdevEvents(int fd, const EvdevEvent *events, int count)
{
    input_event buffer[96];
    // Keeps the loop inside the buffer; callers pass at most 96 events.
    count = std::min(count, int(sizeof buffer / sizeof buffer[0]));
    for (int i = 0; i < count; ++i) {
        buffer[i] = input_event{};
        buffer[i].type = events[i].type;
        buffer[i].code = events[i].code;
        buffer[i].value = events[i].value;
    }
    const ssize_t size = ssize_t(sizeof(input_event)) * count;
    // A write taken only in part counts as failed too.
    return ::write(fd, buffer, size_t(size)) == size;
}

} // namespace quill::platform
