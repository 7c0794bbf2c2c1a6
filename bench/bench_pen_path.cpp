// The pen path from one input report to the events handed to the event sink:
// routing, reading, mapping, pressure curve and posting, and the device's
// virtual pen turning the events into evdev frames. The sink and the pen
// write nowhere, so what is measured is the driver's own work per report.

#include "common/PenNode.h"
#include "common/TabletConfig.h"
#include "driver/CTablet.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"
#include "platform/VirtualPen.h"
#include "platform/Workspace.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

namespace {

using namespace quill;
using namespace quill::driver;

class NullSink final : public platform::EventSink
{
public:
    void postMouse(const platform::MouseEvent &e) override
    {
        if (e.pen)
            e.pen->post(e);
        benchmark::DoNotOptimize(e.x);
    }
    void postScroll(const platform::ScrollEvent &) override {}
    void postKey(const platform::KeyEvent &, int64_t) override {}
    void postSystemKey(const platform::SystemKeyEvent &) override {}
    platform::PointerLocation pointerLocation() const override { return {}; }
    bool naturalScrolling() const override { return true; }
};

class NullPen final : public platform::VirtualPen
{
public:
    using VirtualPen::VirtualPen;

protected:
    void write(const platform::EvdevEvent *events, int count) override
    {
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(count);
    }
};

struct Driver
{
    platform::TestDisplays displays;
    NullSink sink;
    platform::TestWorkspace workspace;
    platform::LocalNotificationCenter center;
    CTablet *tablet = nullptr;

    Driver()
    {
        platform::setDisplays(&displays);
        platform::setEventSink(&sink);
        platform::setWorkspace(&workspace);
        platform::setNotificationCenter(&center);
        platform::setVirtualPenFactory(
            [](const platform::VirtualPenSpec &spec) { return std::make_unique<NullPen>(spec); });
        auto d = std::make_unique<CTablet>(4242);
        d->m_VendorID = 0x28BD;
        d->m_ProductID = 0x5201;
        d->m_MaxX = 50800;
        d->m_MaxY = 30480;
        d->m_MaxPressure = 8191;
        d->m_DeviceAttributes.DeviceType[1] = 0x10;
        d->m_DeviceAttributes.LDPI = 5080;
        d->m_DeviceAttributes.setTabletSize(50800, 30480);
        d->m_TabletRect = d->m_WorkRect = {0, 0, 50800, 30480};
        tablet = d.get();
        CTablet::AddDevice(std::move(d));
        tablet->m_EventPort->initScreenNotification();
        tablet->m_EventPort->OpenVirtualPen();

        tagTabletConfig c;
        c.SW = 1920;
        c.SH = 1080;
        c.TW = 1000;
        c.TH = 600;
        c.fKX = c.fKY = c.fXLC = c.fYLC = 1.f;
        TabletConfigBytes config;
        encodeTabletConfig(c, config.data());
        tablet->SendSetConfigFileData(config);

        tagPenNode pen = DefaultPenNode();
        pen.PenCurve = {0.f, 0.3f, 0.2f, 1.f}; // a curve that takes the square-root branch
        PenNodeBytes penRecord;
        encodePenNode(pen, penRecord.data());
        tablet->SendSetPenPressureData(penRecord);
    }

    ~Driver()
    {
        CTablet::Close();
        platform::setDisplays(nullptr);
        platform::setEventSink(nullptr);
        platform::setWorkspace(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setVirtualPenFactory({});
    }
};

std::vector<std::vector<uint8_t>> stroke(uint8_t status)
{
    // A diagonal line of 256 reports across the tablet with rising pressure.
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < 256; ++i) {
        std::vector<uint8_t> r(18, 0);
        const uint32_t x = 2000 + uint32_t(i) * 180, y = 1500 + uint32_t(i) * 100;
        const uint16_t p = status & 1 ? uint16_t(100 + i * 30) : 0;
        r[0] = 2;
        r[1] = status;
        r[2] = uint8_t(x), r[3] = uint8_t(x >> 8), r[10] = uint8_t(x >> 16);
        r[4] = uint8_t(y), r[5] = uint8_t(y >> 8), r[11] = uint8_t(y >> 16);
        r[6] = uint8_t(p), r[7] = uint8_t(p >> 8);
        r[8] = uint8_t(i % 40), r[9] = uint8_t(-(i % 30));
        out.push_back(std::move(r));
    }
    return out;
}

// `mouseFunction`: a mouse function of the agent that holds a button while
// the pen moves (0 for none).
void runStroke(benchmark::State &state, uint8_t status, int mouseFunction = 0)
{
    Driver driver;
    const auto reports = stroke(status);
    // Enter proximity (and touch down) before measuring: the steady state of
    // a stroke is what every report but the first pays.
    driver.tablet->OnEventCallBackEx(reports[0].data(), 18);
    if (mouseFunction)
        driver.tablet->SendMacMouseEvent(mouseFunction, true);
    driver.tablet->OnEventCallBackEx(reports[1].data(), 18);
    size_t i = 0;
    const long before = bench::allocationCount();
    for (auto _ : state) {
        const auto &r = reports[i++ & 255];
        driver.tablet->OnEventCallBackEx(r.data(), int(r.size()));
    }
    const long allocations = bench::allocationCount() - before;
    state.counters["allocs_per_report"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
}

void BM_PenReportHover(benchmark::State &state)
{
    runStroke(state, 0xA0);
}
BENCHMARK(BM_PenReportHover);

void BM_PenReportTouch(benchmark::State &state)
{
    runStroke(state, 0xA1);
}
BENCHMARK(BM_PenReportTouch);

// Hovering while a mouse function holds the middle button: every report
// drags it.
void BM_PenReportMiddleDrag(benchmark::State &state)
{
    runStroke(state, 0xA0, 3);
}
BENCHMARK(BM_PenReportMiddleDrag);

} // namespace

BENCHMARK_MAIN();
