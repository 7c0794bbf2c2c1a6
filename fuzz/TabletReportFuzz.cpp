// Arbitrary input reports of any length into the report parser and into a
// device object's status handling (pen display replies and dongle
// connections), with the state of both kept from one input to the next.

#include "agent/devicelink/CParseTabletData.h"
#include "agent/devicelink/CTablet.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_tablet_reports";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    static CParseTabletData *parser = new CParseTabletData;
    static CTablet *tablet = [] {
        auto *t = new CTablet;
        t->m_DeviceAttributes.DeviceType[1] = 0x80;
        t->m_DeviceAttributes.TabletType = 0x80;
        t->m_DeviceAttributes.LDPI = 5080;
        return t;
    }();
    (void)app;

    // A copy of exactly `size` bytes, so that any read past the end is seen.
    std::vector<uint8_t> report(data, data + size);
    TabletDataEX record;
    parser->ParseData(report.data(), static_cast<int>(report.size()), &record);
    if (record.wFlags & 0x01)
        tablet->SetAreaAction(record);
    tablet->ReceiveTabletPackets(report.data(), static_cast<int>(report.size()));
    // Dongle connections add summaries; keep the list from growing without end.
    if (tablet->m_DeviceList.size() > 64) {
        qDeleteAll(tablet->m_DeviceList);
        tablet->m_DeviceList.clear();
    }
    return 0;
}
