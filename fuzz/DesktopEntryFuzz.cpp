// Arbitrary bytes as a desktop entry a user chooses or assigns to a key
// (anyone can leave one in a shared folder or send one): what it resolves
// to is an absolute path or nothing.

#include "platform/DesktopEntries.h"
#include "FileInput.h"

#include <cstddef>
#include <cstdint>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::FileInput *file = new fuzz::FileInput(QStringLiteral("entry.desktop"));
    file->put(data, size);
    for (const QString &resolved :
         {platform::desktopEntryExecutable(file->path), platform::chosenApplication(file->path)}) {
        if (!resolved.isEmpty() && !resolved.startsWith(QLatin1Char('/')))
            __builtin_trap();
    }
    return 0;
}
