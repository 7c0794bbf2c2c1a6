// The agent's report parser on the path of every pen and key report: a
// stroke with a button press and release, and a key held with the dial
// turning, parsed through one parser as the packet entry does.

#include "agent/devicelink/CParseTabletData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace quill;

namespace {

std::vector<std::array<uint8_t, 32>> stroke()
{
    std::vector<std::array<uint8_t, 32>> reports;
    for (int i = 0; i < 256; ++i) {
        std::array<uint8_t, 32> r{};
        r[0] = 0x02;
        r[1] = i < 16 || i > 240 ? 0xA0 : (i % 64 < 32 ? 0xA1 : 0xA3);
        r[2] = uint8_t(i);
        r[3] = uint8_t(i >> 8);
        r[4] = uint8_t(i * 3);
        r[6] = uint8_t(i * 7);
        r[7] = 0x0F;
        r[8] = 10;
        r[9] = 246;
        r[12] = 0x5c;
        reports.push_back(r);
    }
    return reports;
}

std::vector<std::array<uint8_t, 32>> keysAndDial()
{
    std::vector<std::array<uint8_t, 32>> reports;
    for (int i = 0; i < 256; ++i) {
        std::array<uint8_t, 32> r{};
        r[0] = 0x02;
        r[1] = 0xF0;
        r[2] = i % 8 < 4 ? 0x04 : 0x00;
        r[7] = i % 3 == 0 ? 0x01 : 0x00;
        reports.push_back(r);
    }
    return reports;
}

void run(benchmark::State &state, const std::vector<std::array<uint8_t, 32>> &reports)
{
    CParseTabletData parser;
    TabletDataEX record;
    size_t i = 0;
    for (auto _ : state) {
        const auto &r = reports[i++ & 255];
        benchmark::DoNotOptimize(parser.ParseData(r.data(), 32, &record));
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ParsePenStroke(benchmark::State &state)
{
    static const auto reports = stroke();
    run(state, reports);
}

void BM_ParseKeysAndDial(benchmark::State &state)
{
    static const auto reports = keysAndDial();
    run(state, reports);
}

} // namespace

BENCHMARK(BM_ParsePenStroke);
BENCHMARK(BM_ParseKeysAndDial);
BENCHMARK_MAIN();
