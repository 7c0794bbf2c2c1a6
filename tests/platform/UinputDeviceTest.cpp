// Events written to a uinput descriptor: all of them or an error, never a
// part reported as done.

#include "platform/PenTranslation.h"
#include "platform/UinputDevice.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

using namespace quill::platform;

namespace {

std::vector<EvdevEvent> numberedEvents(int count)
{
    std::vector<EvdevEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        events[size_t(i)] = EvdevEvent{EV_KEY, uint16_t(i), i % 2};
    return events;
}

struct Pipe
{
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        ::close(read);
        ::close(write);
    }
};

} // namespace

TEST(UinputDevice, EveryEventIsWrittenInOrderOrTheWriteFails)
{
    struct Row
    {
        const char *name;
        int count;
        int room; // bytes free in the pipe
        bool taken;
    };
    // Pieces up to a page go into a pipe whole or not at all, as into uinput.
    constexpr int kPipeBytes = 65536;
    const Row rows[] = {
        {"one report", 5, kPipeBytes, true},
        {"exactly one piece", 96, kPipeBytes, true},
        {"three pieces", 250, kPipeBytes, true},
        {"nothing", 0, 0, true},
        {"the first piece fits, the second does not", 150, 3000, false},
        {"no room at all", 5, 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Pipe pipe;
        ASSERT_GE(pipe.write, 0);
        ASSERT_EQ(::fcntl(pipe.write, F_SETPIPE_SZ, kPipeBytes), kPipeBytes);
        const std::vector<char> filler(size_t(kPipeBytes - r.room), 'x');
        if (!filler.empty()) {
            ASSERT_EQ(::write(pipe.write, filler.data(), filler.size()), ssize_t(filler.size()));
        }
        const std::vector<EvdevEvent> events = numberedEvents(r.count);
        EXPECT_EQ(writeEvdevEvents(pipe.write, events.data(), r.count), r.taken);
        if (!r.taken)
            continue;
        std::vector<input_event> got(size_t(r.count) + 1);
        const ssize_t n = r.count ? ::read(pipe.read, got.data(), got.size() * sizeof(input_event)) : 0;
        ASSERT_EQ(n, ssize_t(sizeof(input_event)) * r.count);
        for (int i = 0; i < r.count; ++i) {
            EXPECT_EQ(got[size_t(i)].type, EV_KEY);
            EXPECT_EQ(got[size_t(i)].code, i);
            EXPECT_EQ(got[size_t(i)].value, i % 2);
        }
    }

    // A descriptor that refuses, and arguments that make no write.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const std::vector<EvdevEvent> events = numberedEvents(3);
    EXPECT_FALSE(writeEvdevEvents(full, events.data(), 3));
    ::close(full);
    EXPECT_FALSE(writeEvdevEvents(-1, events.data(), 3));
    EXPECT_FALSE(writeEvdevEvents(0, events.data(), -1));
    EXPECT_FALSE(writeEvdevEvents(0, nullptr, 2));
}
