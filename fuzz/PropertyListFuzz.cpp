// Arbitrary bytes as a property list in the user's flag folder: a read that
// succeeds gives a dictionary no deeper than the small-file bound, and one
// that fails leaves the caller's values.

#include "platform/PropertyList.h"
#include "platform/SmallFiles.h"
#include "FileInput.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using namespace quill;

namespace {

// The deepest nesting of lists and dictionaries in `root`, counted without
// recursion.
int depthOf(const QVariant &root)
{
    int deepest = 0;
    std::vector<std::pair<QVariant, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (value.userType() == QMetaType::QVariantList) {
            for (const QVariant &item : value.toList())
                pending.emplace_back(item, depth + 1);
        } else if (value.userType() == QMetaType::QVariantMap) {
            for (const QVariant &item : value.toMap())
                pending.emplace_back(item, depth + 1);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::FileInput *file = new fuzz::FileInput(QStringLiteral("Info.plist"));
    file->put(data, size);
    const QVariantMap defaults{{QStringLiteral("kept"), 1}};
    QVariantMap out = defaults;
    if (!platform::readPropertyList(file->path, out)) {
        if (out != defaults)
            __builtin_trap();
    } else if (depthOf(out) > platform::kMaxSmallFileNesting) {
        __builtin_trap();
    }
    return 0;
}
