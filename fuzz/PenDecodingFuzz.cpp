// Arbitrary pen, key and dial records against arbitrary device sizes and
// tablet settings (orientation, work area, zoom, screen table, curves,
// scroll) through the executor's analysis and action steps: no division by
// zero, no NaN or overflowing value turned into an integer, no read outside
// the key and screen tables.

#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace quill;

namespace {

// Takes the input's bytes in order; zeros once they run out.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    // Copies the next sizeof(T) bytes into a T, leaving missing ones zero: with the single byte
    // 0x05 left, take<uint16_t>() gives 5 on a little-endian machine.
    template <typename T>
    T take()
    {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && m_pos < m_size; ++i)
            bytes[i] = m_data[m_pos++];
        // A float gets whatever bit pattern arrives, NaN and infinity included.
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void curve(Reader &in, tagPressBezier &c)
{
    c.p0 = in.take<float>();
    c.px = in.take<float>();
    c.py = in.take<float>();
    c.p2 = in.take<float>();
}

} // namespace

// Builds the surroundings once in statics, then fills sizes, settings and screens from the input
// before running its records. The order of the takes is the input's format: one added or moved
// changes what the bytes after it mean in saved inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_pen_decoding";
    static char *argv[] = {name, nullptr};
    // QCoreApplication keeps a reference to argc and uses argv while it lives, so both are static
    // too.
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    static platform::TestWorkspace *workspace = [] {
        auto *w = new platform::TestWorkspace;
        w->setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
        platform::setWorkspace(w);
        return w;
    }();
    static platform::LocalNotificationCenter *center = [] {
        auto *c = new platform::LocalNotificationCenter;
        platform::setNotificationCenter(c);
        return c;
    }();
    static platform::TestProcesses *processes = [] {
        auto *p = new platform::TestProcesses;
        platform::setProcesses(p);
        return p;
    }();
    static CAction *action = new CAction;
    static auto *settings = [] {
        auto *s = new tagDevicesXMLData;
        s->pTabletData = std::make_unique<tagTablet_XMLData>();
        // Must be the path the profile lookup below uses: value() gives a null pointer for a key
        // the map does not hold, and the result is dereferenced.
        s->pTabletData->AppConfigs.insert(QStringLiteral("/usr/bin/krita"),
                                          std::make_shared<tagAppTabletConfigNode>());
        return s;
    }();
    (void)app;
    (void)workspace;
    (void)processes;
    center->posted.clear();

    Reader in(data, size);
    tagDeviceAttributes identity;
    static const uint8_t kTypes[] = {0x10, 0x15, 0x30, 0x32, 0x20};
    // The remainder keeps the index inside the table: a byte of 7 gives 7 % 5 = 2, so type 0x30.
    const uint8_t type = kTypes[in.take<uint8_t>() % sizeof kTypes];
    tagDeviceInfo summary;
    summary.DevType = type;
    identity.TabletType = type;
    identity.MaxX = in.take<uint32_t>();
    identity.MaxY = in.take<uint32_t>();
    identity.LDPI = in.take<int16_t>();
    identity.Width = in.take<int16_t>();
    identity.Height = in.take<int16_t>();
    identity.MaxPressure = in.take<uint32_t>();

    tagTablet_XMLData &t = *settings->pTabletData;
    tagTabletConfig &c = t.TabletConfig;
    c.Orientation = in.take<int16_t>();
    c.ScreenId = in.take<int16_t>();
    c.SX = in.take<int16_t>();
    c.SY = in.take<int16_t>();
    c.SW = in.take<int16_t>();
    c.SH = in.take<int16_t>();
    c.TX = in.take<float>();
    c.TY = in.take<float>();
    c.TW = in.take<float>();
    c.TH = in.take<float>();
    c.fKX = in.take<float>();
    c.fKY = in.take<float>();
    c.fXLC = in.take<float>();
    c.fYLC = in.take<float>();
    c.PrecisionMode = in.take<int16_t>();
    for (int16_t &v : c.PrecisionRect)
        v = in.take<int16_t>();
    c.DeviceKeyNum = in.take<int16_t>();
    c.LargePen_RelativeCoords = c.ThinPen_RelativeCoords = in.take<uint8_t>() & 1;
    c.LargePen_Speed = c.ThinPen_Speed = in.take<int16_t>();
    t.ScreenActive = in.take<uint8_t>() & 1;
    // Since C++17 the right side of an assignment is evaluated first, so the two bytes of Motid
    // are read before the byte that picks the key.
    t.DefaultAppConfig.Keys[in.take<uint8_t>() % kProfileKeyCount].Motid = in.take<int16_t>();
    tagAppTabletConfigNode &profile = *t.AppConfigs.value(QStringLiteral("/usr/bin/krita"));
    // Each pen takes 40 bytes: two curves of 16, then Tilt and HoverClick at 4 each. The large
    // pen's come first.
    for (tagPenNode *pen : {&profile.LargePen, &profile.ThinPen}) {
        curve(in, pen->PenCurve);
        curve(in, pen->EraseCurve);
        pen->Tilt = in.take<float>();
        pen->HoverClick = in.take<int32_t>();
    }
    CGlobalData::PrimaryID = in.take<int8_t>();
    const int entry = in.take<uint8_t>() % kDisplayEntries;
    CGlobalData::ScreenArray[entry] =
        QRect(in.take<int16_t>(), in.take<int16_t>(), in.take<int16_t>(), in.take<int16_t>());
    action->SetDisplayNumbers(in.take<int8_t>(), in.take<int8_t>());
    action->setTskWorkAreaScroll(in.take<float>(), in.take<float>());

    // The rest is a run of records, each acted on in turn.
    while (true) {
        TabletDataEX record;
        uint8_t bytes[sizeof record];
        for (uint8_t &b : bytes)
            b = in.take<uint8_t>();
        std::memcpy(&record, bytes, sizeof record);
        // The loop ends for any input, because past the last byte a record is all zeros. A record
        // cut short still runs if its flags are not zero, and a record with zero flags midway
        // leaves the rest unread.
        if (record.wFlags == 0)
            break;
        // Starts false for each record, so that nothing set for one carries over to the next; both
        // steps below are given the same variable.
        bool skip = false;
        action->AnalysisTabletData(record, identity, settings, summary, skip);
        action->ActionTabletData(record, settings, summary, skip);
    }
    return 0;
}
