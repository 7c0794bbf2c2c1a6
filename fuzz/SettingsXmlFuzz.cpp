// Arbitrary bytes as a settings file or an imported one, through the one
// reader every settings parse goes through: a document it accepts nests no
// element deeper than the bound, whatever entities or declarations it holds.

#include "agent/store/SettingsXml.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;*.info=false");
    Q_UNUSED(quiet)
    QDomDocument document;
    XmlReadError error;
    if (!ParseSettingsXml(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)), document, &error)) {
        if (!document.isNull() && !document.documentElement().isNull())
            __builtin_trap();
        return 0;
    }
    // Every element's depth, counted without recursion.
    std::vector<std::pair<QDomElement, int>> pending{{document.documentElement(), 1}};
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxSettingsDepth)
            __builtin_trap();
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            pending.emplace_back(child, depth + 1);
    }
    return 0;
}
