// Arbitrary bytes as an assignment's data field (stored in settings and
// profile files a user may import): every reader of the strings takes any
// text, and a field never reads past its end.

#include "agent/store/AssignmentData.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As a fixed-size field, exactly as long as the input, with no NUL to
    // stop the read.
    const std::vector<char> field(data, data + size);
    const QString text = assignment::readField(field.data(), field.size());
    if (text.toUtf8().size() > int(size) * 3)
        __builtin_trap();

    const QStringList parts = assignment::fields(text);
    assignment::formTag(parts);
    for (const QString &part : parts) {
        for (const KeyChord &chord : assignment::readChords(part))
            (void)chord.size();
        assignment::readChord(part);
        assignment::readModifierCodes(part);
        assignment::shownName(part);
        assignment::shownKeysText(part);
    }
    for (const int16_t id : {int16_t(2), int16_t(3), int16_t(4), int16_t(assignment::kRunApplicationId)})
        assignment::displayName(id, text);

    // Written back into a key slot: cut to fit, and read back as a prefix.
    tagKeyNode node{};
    node.Actid = int16_t(size > 0 ? data[0] : 0);
    assignment::writeField(node, text);
    const QString back = assignment::readField(node);
    if (!back.isEmpty() && !text.startsWith(back))
        __builtin_trap();
    assignment::remoteItemLabel(node);
    return 0;
}
