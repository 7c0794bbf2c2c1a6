// Profile records taken from one mapping of zero pages.

#include "agent/store/RecordArena.h"
#include "agent/store/TabletXMLData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace quill;

namespace {

bool allZero(const tagAppTabletConfigNode &record)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
    return std::all_of(bytes, bytes + sizeof record, [](unsigned char b) { return b == 0; });
}

} // namespace

TEST(RecordArena, RecordsAreZeroSeparateAndOutliveTheArena)
{
    for (size_t capacity : {size_t(0), size_t(3), size_t(60)}) { // none, too few for a mapping, a mapping
        SCOPED_TRACE(capacity);
        std::vector<TabletProfilePtr> records;
        std::weak_ptr<tagAppTabletConfigNode> released;
        {
            RecordArena<tagAppTabletConfigNode> arena(capacity);
            for (size_t i = 0; i < capacity + 2; ++i) // two past the capacity come from the heap
                records.push_back(arena.make());
            released = records.front();
        }
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(records[i]);
            EXPECT_TRUE(allZero(*records[i])) << i;
            std::memset(static_cast<void *>(records[i].get()), int(i + 1), sizeof(tagAppTabletConfigNode));
        }
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i]->Keys[kProfileKeyCount - 1].Motid & 0xFF, int(i + 1) & 0xFF) << i;

        // A record goes when its last holder lets it go, whatever its
        // siblings do; the others stay readable.
        records.erase(records.begin());
        EXPECT_TRUE(released.expired());
        EXPECT_EQ(records.back()->path[0], char(records.size() + 1));
    }
}
