// A remote page's key-set Copy and Paste through the real window: the
// window's clipboard takes the shown set and pastes it into another set up
// to the first empty slot; a paste before any copy changes nothing.

#include "WindowFixture.h"

#include "agent/pages/remote/RemoteWidget.h"
#include "common/Bytes.h"

using namespace quill;
using namespace quill::test;

// Works the page through two handlers: OnSelectTabButton chooses the set that is shown, and
// OptionMenuSelectedAction copies it with 1 or pastes over it with 2. Results are read directly
// from the profile's Sets, which a paste changes in place.
TEST_F(DeviceWindowTest, ARemoteKeySetIsCopiedAndPastedUpToTheFirstEmptySlot)
{
    driver->devices = {listedDevice(1, 0x5201, "M5c1028bd5201", "tablet", 0x12),
                       listedDevice(2, 0x5202, "M5c1028bd5202", "remote", 0x21)};
    openWindow();
    ASSERT_EQ(window->remotePages().size(), 1);
    RemoteWidget *page = window->remotePages()[0];
    ui->listWidget_left->setCurrentRow(4);
    tagRemoteAppConfigNode *profile = page->GetCurAppConfig();
    ASSERT_TRUE(profile);

    // A copy by value, since a reference would follow the paste and the comparisons could not
    // fail.
    const tagRemoteKeySet before = profile->Sets[1];
    page->OptionMenuSelectedAction(QString(), 2);
    page->OnSelectTabButton(1);
    page->OptionMenuSelectedAction(QString(), 2);
    EXPECT_EQ(std::memcmp(&profile->Sets[1], &before, sizeof before), 0) << "nothing copied yet";

    page->OnSelectTabButton(0);
    tagRemoteKeySet &a = profile->Sets[0];
    for (int k = 0; k < kRemoteKeyCount; ++k) {
        a.Keys[k].id = 2;
        // Slot 2 keeps id 2 but has no action or text, so the id alone does not make a slot full.
        // The slots after it are filled again, which shows that the paste stops there instead of
        // skipping one.
        a.Keys[k].Actid = int16_t(k == 2 ? 0 : 2);
        putText(a.Keys[k].data, sizeof a.Keys[k].data, k == 2 ? "" : "2||Command+Z|55:6");
    }
    page->OptionMenuSelectedAction(QString(), 1);
    EXPECT_EQ(window->remoteKeyClipboard().size(), size_t(kRemoteKeyCount));

    page->OnSelectTabButton(1);
    page->OptionMenuSelectedAction(QString(), 2);
    const tagRemoteKeySet &b = profile->Sets[1];
    EXPECT_STREQ(b.Keys[0].data, "2||Command+Z|55:6");
    EXPECT_STREQ(b.Keys[1].data, "2||Command+Z|55:6");
    EXPECT_EQ(std::memcmp(&b.Keys[2], &before.Keys[2], sizeof(tagKeyNode) * (kRemoteKeyCount - 2)), 0)
        << "the paste stops at the first slot without a function";
    EXPECT_EQ(std::string(b.name, strnlen(b.name, sizeof b.name)), std::string(before.name, strnlen(before.name, sizeof before.name)));
}
