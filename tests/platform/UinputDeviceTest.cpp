// A program's uinput devices: the one log line that says why there are none
// (the kernel lacks the module, it is not loaded, or the session has no
// access), and events written all of them or an error, never a part reported
// as done.

#include "platform/PenTranslation.h"
#include "platform/UinputDevice.h"

#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using namespace quill::platform;

// Each case lays out a fake module tree under a temporary directory and hands its paths to
// uinputUnavailable, so the verdict depends on the case and not on the kernel that runs the test.
// The error number picks between an access message, the system's own error text, and a look at the
// module files.
TEST(UinputDevice, TheReasonNamesWhatIsMissingAndNeverTheRuleThePackageInstalled)
{
    struct Case
    {
        const char *name;
        int error;
        bool sysModule;         // /sys/module/uinput exists
        const char *dep;        // modules.dep text (none when null)
        const char *builtin;    // modules.builtin text (none when null)
        const char *says;
        bool moduleFile = false; // kernel/drivers/input/misc/uinput.ko.zst exists
    } const cases[] = {
        {"no module anywhere", ENOENT, false, "kernel/drivers/hid/usbhid/usbhid.ko.xz: kernel/drivers/hid/hid.ko.xz\n",
         "kernel/drivers/input/evdev.ko\n", "has no uinput module"},
        {"no module list at all", ENODEV, false, nullptr, nullptr, "has no uinput module"},
        {"a compressed module not loaded", ENOENT, false,
         "kernel/drivers/hid/hid.ko.xz:\nkernel/drivers/input/misc/uinput.ko.xz:\n", nullptr,
         "uinput module is not loaded; as root: modprobe uinput"},
        {"a plain module not loaded", ENODEV, false, "kernel/drivers/input/misc/uinput.ko:\n", nullptr,
         "modprobe uinput"},
        {"a module file without its list", ENOENT, false, nullptr, nullptr, "modprobe uinput", true},
        {"a similar name is not it", ENOENT, false, "kernel/drivers/input/misc/uinputx.ko:\n", nullptr,
         "has no uinput module"},
        {"loaded, node missing", ENOENT, true, "kernel/drivers/input/misc/uinput.ko:\n", nullptr,
         "node is missing"},
        {"built in, node missing", ENOENT, false, nullptr, "kernel/drivers/input/misc/uinput.ko\n",
         "node is missing"},
        {"no access", EACCES, true, nullptr, nullptr, "no access"},
        {"not permitted", EPERM, false, nullptr, nullptr, "no access"},
        {"another fault", EIO, true, nullptr, nullptr, "Input/output error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        quill::test::TempEnvironment env;
        const QString sys = env.path() + QStringLiteral("/sys/module/uinput");
        // The last path component plays the kernel release, which the message is expected to quote
        // as (6.1.0-test).
        const QString modules = env.path() + QStringLiteral("/lib/modules/6.1.0-test");
        ASSERT_TRUE(QDir().mkpath(modules));
        if (c.sysModule) {
            ASSERT_TRUE(QDir().mkpath(sys));
        }
        // A null text leaves the file uncreated, so a case can tell a missing list from one that
        // merely lacks uinput.
        const auto write = [&](const char *file, const char *text) {
            if (!text)
                return;
            QFile f(modules + QLatin1Char('/') + QLatin1String(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("modules.dep", c.dep);
        write("modules.builtin", c.builtin);
        // The module file is left empty: its presence alone has to turn the answer from no module
        // into not loaded when modules.dep is missing.
        if (c.moduleFile) {
            ASSERT_TRUE(QDir().mkpath(modules + QStringLiteral("/kernel/drivers/input/misc")));
            QFile module(modules + QStringLiteral("/kernel/drivers/input/misc/uinput.ko.zst"));
            ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        }

        const QByteArray why = uinputUnavailable("/dev/uinput", c.error, sys, modules);
        EXPECT_TRUE(why.startsWith("/dev/uinput: ")) << why.constData();
        EXPECT_TRUE(why.contains(c.says)) << why.constData();
        EXPECT_FALSE(why.contains("rules")) << why.constData();
        EXPECT_FALSE(why.contains("udevadm")) << why.constData();
        if (QByteArray(c.says) == "has no uinput module") {
            EXPECT_TRUE(why.contains("(6.1.0-test)")) << why.constData();
        }
    }
}

namespace {

// Each event carries its own index as code and alternates its value, so a lost, doubled or swapped
// event shows when read back: event 3 is code 3 with value 1.
std::vector<EvdevEvent> numberedEvents(int count)
{
    std::vector<EvdevEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        events[size_t(i)] = EvdevEvent{EV_KEY, uint16_t(i), i % 2};
    return events;
}

// The pipe stands in for the uinput node. It is non-blocking, so a write without room fails at
// once instead of hanging the test, and both ends stay -1 if pipe2 fails, which the test asserts
// against.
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
    // An input_event takes 24 bytes on 64-bit Linux, so 96 events are 2304 bytes. With 150 events
    // and 3000 bytes free, the first 96 go in and leave 696 bytes, too few for the other 54 events
    // at 1296 bytes.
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
        // F_SETPIPE_SZ returns the capacity really set, which may be rounded up; unless it is
        // exact, the filler would leave more room than the row says.
        ASSERT_EQ(::fcntl(pipe.write, F_SETPIPE_SZ, kPipeBytes), kPipeBytes);
        const std::vector<char> filler(size_t(kPipeBytes - r.room), 'x');
        if (!filler.empty()) {
            ASSERT_EQ(::write(pipe.write, filler.data(), filler.size()), ssize_t(filler.size()));
        }
        const std::vector<EvdevEvent> events = numberedEvents(r.count);
        EXPECT_EQ(writeEvdevEvents(pipe.write, events.data(), r.count), r.taken);
        if (!r.taken)
            continue;
        // The spare slot lets a surplus event show up as a larger byte count.
        std::vector<input_event> got(size_t(r.count) + 1);
        // The empty row skips the read because its pipe is full of filler, which would come back
        // as events.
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
    // Linux answers a write to /dev/full with ENOSPC, so here the descriptor is valid and the
    // write itself fails.
    EXPECT_FALSE(writeEvdevEvents(full, events.data(), 3));
    ::close(full);
    EXPECT_FALSE(writeEvdevEvents(-1, events.data(), 3));
    // Descriptor 0 is a number that passes as a descriptor, so it is the negative count here, and
    // the null array next, that have to cause the refusal.
    EXPECT_FALSE(writeEvdevEvents(0, events.data(), -1));
    EXPECT_FALSE(writeEvdevEvents(0, nullptr, 2));
}
