// Why a program has no uinput devices, as its one log line says: the kernel
// lacks the module, the module is not loaded, or the session has no access.

#include "platform/UinputDevice.h"

#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace quill::platform;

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
        const QString modules = env.path() + QStringLiteral("/lib/modules/6.1.0-test");
        ASSERT_TRUE(QDir().mkpath(modules));
        if (c.sysModule) {
            ASSERT_TRUE(QDir().mkpath(sys));
        }
        const auto write = [&](const char *file, const char *text) {
            if (!text)
                return;
            QFile f(modules + QLatin1Char('/') + QLatin1String(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("modules.dep", c.dep);
        write("modules.builtin", c.builtin);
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
