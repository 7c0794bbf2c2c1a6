/*
 * Checks at compile time that the profile records may be copied as raw bytes, and at run time that
 * newly made device and tablet records hold null pointers, empty containers and zeroed fields.
 */
#include "agent/store/DevicesXMLData.h"
#include "agent/store/GlobalData.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace quill;

// The profile records are copied whole, byte for byte.
static_assert(std::is_trivially_copyable<tagAppTabletConfigNode>::value, "plain record");
static_assert(std::is_trivially_copyable<tagRemoteAppConfigNode>::value, "plain record");
static_assert(std::is_trivially_copyable<tagRadialAppConfigNode>::value, "plain record");
static_assert(std::is_trivially_copyable<TabletDataEX>::value, "plain record");

TEST(StoreRecords, NewRecordsStartEmpty)
{
    auto record = std::make_unique<tagDevicesXMLData>();
    EXPECT_EQ(record->pTabletData, nullptr);
    EXPECT_TRUE(record->RemoteDataList.isEmpty());
    EXPECT_EQ(record->bRadialLoaded, 0);
    EXPECT_TRUE(record->AppRadialMap.isEmpty());

    auto tablet = std::make_unique<tagTablet_XMLData>();
    EXPECT_EQ(tablet->Name[0], 0);
    EXPECT_EQ(tablet->TabletConfig.Opacity, 0.0f);
    // Key 19 and byte 2559 lie deep inside the record, so clearing that covers just the leading
    // fields shows up here.
    EXPECT_EQ(tablet->CommonAppConfig.Keys[19].data[2559], 0);
    EXPECT_TRUE(tablet->AppConfigs.isEmpty());
}
