#pragma once
// The chain through `Next` that a load makes of the application profiles it
// read from App elements, in the order the file held them. Only the profiles
// the table kept are linked (a later App of one path replaces an earlier
// one), so that no link points at a profile the table let go.

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <algorithm>

namespace quill {

// `readAt` gives, for each path, the position of the App whose profile the
// table kept. Returns the last profile of the chain (null when none).
template <typename Table>
typename Table::mapped_type ChainInLoadOrder(const Table &profiles, const QHash<QString, int> &readAt)
{
    QVector<QPair<int, QString>> kept;
    kept.reserve(readAt.size());
    for (auto it = readAt.cbegin(); it != readAt.cend(); ++it)
        kept.append(qMakePair(it.value(), it.key()));
    std::sort(kept.begin(), kept.end());
    typename Table::mapped_type last;
    for (const auto &entry : qAsConst(kept)) {
        const typename Table::mapped_type profile = profiles.value(entry.second);
        if (last)
            last->Next = profile.get();
        last = profile;
    }
    return last;
}

} // namespace quill
