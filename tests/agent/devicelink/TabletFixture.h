#pragma once
// A device object talking to the in-process driver: the driver lists the
// object's own device, so that every report it builds arrives there as a
// command; the pauses are recorded instead of taken; a settings folder of
// the test's own holds the factory config.xml and a store on it.

#include "FakeDriver.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/PacketEntry.h"
#include "agent/store/GlobalData.h"
#include "agent/store/StoreFixture.h"
#include "common/DriverRecords.h"

#include <gtest/gtest.h>

#include <memory>

namespace quill::test {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A report as the hex text of its first bytes, zero-filled to 32 bytes.
inline QByteArray report32(const char *text)
{
    QByteArray r = hex(text);
    r.resize(32);
    for (int i = hex(text).size(); i < 32; ++i)
        r[i] = 0;
    return r;
}

// An input report of the remote M5c1028bd5202 with its set key down or up,
// as the packet entry takes it from the driver.
inline void feedRemoteSetKey(bool down)
{
    QByteArray r = report32("02 F0");
    r[3] = char(down ? 0x01 : 0);
    r.replace(12, 6, hex("5c 10 28 bd 52 02"));
    devicelink::ReceviceTabletHotKeyData(reinterpret_cast<unsigned char *>(r.data()), r.size(), 0x5202,
                                         "M5c1028bd5202");
}

struct RecordingSleeper : devicelink::Sleeper
{
    struct Entry
    {
        int commandsBefore;
        unsigned long us;
    };
    const FakeDriver *driver = nullptr;
    QList<Entry> pauses;
    void sleepUs(unsigned long us) override
    {
        pauses << Entry{driver ? int(driver->commands().size()) : 0, us};
    }
};

// One report command as the driver received it.
struct SentReport
{
    QString code;
    int productId = 0;
    QByteArray key;
    QByteArray report;
};

inline QList<SentReport> sentReports(const FakeDriver &driver)
{
    QList<SentReport> out;
    for (const Command &c : driver.commands()) {
        if (c.input.size() != int(tagPenTabletColor::kSize))
            continue;
        const tagPenTabletColor r = decodePenTabletColor(
            fixedRecord<tagPenTabletColor::kSize>(reinterpret_cast<const uint8_t *>(c.input.constData()),
                                                  size_t(c.input.size())));
        out << SentReport{c.code, r.productId, QByteArray(r.deviceKey),
                          QByteArray(reinterpret_cast<const char *>(r.report), 32)};
    }
    return out;
}

class TabletTest : public StoreTest
{
protected:
    static constexpr const char *kKey = "M5c1028bd520c";
    static constexpr int kProductId = 0x520C;

    FakeDriver driver;
    RecordingSleeper pauses;
    std::unique_ptr<CTablet> tablet;

    void SetUp() override
    {
        StoreTest::SetUp();
        CGlobalData::g_pxmlHelp = store.get();
        driver.devices = {{1, int16_t(kProductId), kKey, "path-1"}};
        devicelink::MacDriverHandleClass().InitBackstageDriver();
        driver.clear();
        pauses.driver = &driver;
        devicelink::setSleeper(&pauses);
        tablet = std::make_unique<CTablet>();
        putText(tablet->m_DeviceAttributes.mac, sizeof tablet->m_DeviceAttributes.mac, kKey);
        tablet->m_DeviceAttributes.vend_pid = int16_t(kProductId);
        tablet->m_nPid = kProductId;
    }

    void TearDown() override
    {
        tablet.reset();
        devicelink::setSleeper(nullptr);
        CGlobalData::g_pxmlHelp = nullptr;
        StoreTest::TearDown();
    }
};

} // namespace quill::test
