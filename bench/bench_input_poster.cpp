// The uinput keyboard and pointer as the system sink posts through it: a key
// chord (Command+C down and up, released in reverse) and a click, each event
// written to the kernel as the real device writes it. Reports the heap
// allocations per event, which must be 0.

#include "AllocationCounter.h"

#include "platform/SystemEventSink.h"
#include "platform/UinputDevice.h"
#include "platform/VirtualInput.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

using namespace quill;

namespace {

// Writes each frame as UinputInput does, to /dev/null instead of a device.
class NullDeviceInput final : public platform::VirtualInput
{
public:
    NullDeviceInput() : m_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
    ~NullDeviceInput() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

protected:
    void write(const platform::EvdevEvent *events, int count) override
    {
        benchmark::DoNotOptimize(platform::writeEvdevEvents(m_fd, events, count));
    }

private:
    int m_fd;
};

void BM_UinputChord(benchmark::State &state)
{
    platform::SystemEventSink sink(QString(), false, std::make_unique<NullDeviceInput>());
    const platform::KeyEvent events[] = {{55, true, 0}, {8, true, 0}, {8, false, 0}, {55, false, 0}};
    sink.postKey(events[0], 0); // warm
    sink.postKey(events[3], 0);
    const long before = bench::allocationCount();
    for (auto _ : state) {
        for (const platform::KeyEvent &e : events)
            sink.postKey(e, 0);
    }
    const long allocations = bench::allocationCount() - before;
    state.counters["allocs_per_event"] = benchmark::Counter(double(allocations) / double(state.iterations() * 4));
}
BENCHMARK(BM_UinputChord);

void BM_UinputClick(benchmark::State &state)
{
    platform::SystemEventSink sink(QString(), false, std::make_unique<NullDeviceInput>());
    platform::MouseEvent down;
    down.type = platform::kEventLeftMouseDown;
    down.x = 400;
    down.y = 300;
    platform::MouseEvent up = down;
    up.type = platform::kEventLeftMouseUp;
    sink.postMouse(down); // warm, and the pointer is where the click is
    sink.postMouse(up);
    const long before = bench::allocationCount();
    for (auto _ : state) {
        sink.postMouse(down);
        sink.postMouse(up);
    }
    const long allocations = bench::allocationCount() - before;
    state.counters["allocs_per_event"] = benchmark::Counter(double(allocations) / double(state.iterations() * 2));
}
BENCHMARK(BM_UinputClick);

} // namespace

BENCHMARK_MAIN();
