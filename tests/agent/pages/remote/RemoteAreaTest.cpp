// The remote pages' key-set clipboard built without a window: what a paste
// writes into another set, and that the copy does not follow its source.

#include "agent/pages/remote/RemoteArea.h"
#include "common/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace quill;

namespace {

// A set whose slot k holds function `firstActid + k` with a text naming it;
// the slots listed in `empty` have no function.
std::unique_ptr<tagRemoteKeySet> keySet(int firstActid, std::initializer_list<int> empty = {})
{
    auto set = std::make_unique<tagRemoteKeySet>();
    set->enable = true;
    putText(set->name, sizeof set->name, "mine");
    for (int k = 0; k < kRemoteKeyCount; ++k) {
        tagKeyNode &key = set->Keys[k];
        key.id = 2;
        key.Actid = int16_t(std::find(empty.begin(), empty.end(), k) != empty.end() ? 0 : firstActid + k);
        putText(key.data, sizeof key.data, std::to_string(firstActid + k).c_str());
    }
    return set;
}

} // namespace

TEST(RemoteArea, APasteWritesTheCopiedSlotsUpToTheFirstWithoutAFunction)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> emptyInSource;
        int pastedSlots;
    };
    const Case cases[] = {
        {"a full set", {}, kRemoteKeyCount},
        {"slot 2 empty", {2, 7}, 2},
        {"the first slot empty", {0}, 0},
        {"only the last slot empty", {kRemoteKeyCount - 1}, kRemoteKeyCount - 1},
    };
    for (const Case &c : cases) {
        pages::RemoteArea area;
        const auto source = keySet(100, c.emptyInSource);
        area.copyKeySet(*source);
        auto target = keySet(500);
        ASSERT_TRUE(area.pasteKeySet(*target)) << c.name;
        for (int k = 0; k < kRemoteKeyCount; ++k) {
            const bool pasted = k < c.pastedSlots;
            EXPECT_EQ(target->Keys[k].Actid, pasted ? 100 + k : 500 + k) << c.name << " slot " << k;
            EXPECT_STREQ(target->Keys[k].data, std::to_string(pasted ? 100 + k : 500 + k).c_str())
                << c.name << " slot " << k;
        }
        EXPECT_TRUE(target->enable) << c.name;
        EXPECT_STREQ(target->name, "mine") << c.name;
    }
}

TEST(RemoteArea, APasteBeforeAnyCopyChangesNothingAndACopyKeepsItsOwnSlots)
{
    pages::RemoteArea area;
    auto target = keySet(500);
    EXPECT_FALSE(area.pasteKeySet(*target));
    EXPECT_EQ(target->Keys[0].Actid, 500);

    // A later change of the copied set (its remote's page goes on editing it)
    // is not what a paste on another remote brings.
    auto source = keySet(100);
    area.copyKeySet(*source);
    source->Keys[0].Actid = 0;
    putText(source->Keys[1].data, sizeof source->Keys[1].data, "changed");
    ASSERT_TRUE(area.pasteKeySet(*target));
    EXPECT_EQ(target->Keys[0].Actid, 100);
    EXPECT_STREQ(target->Keys[1].data, "101");
    EXPECT_EQ(target->Keys[kRemoteKeyCount - 1].Actid, 100 + kRemoteKeyCount - 1);
}
