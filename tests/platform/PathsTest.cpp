#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace quill::platform;

namespace {
struct EnvGuard {
    QByteArray name, old;
    bool had;
    EnvGuard(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) { qputenv(n, value); }
    ~EnvGuard() { had ? qputenv(name, old) : qunsetenv(name); }
};
} // namespace

TEST(Paths, SystemPathsLieUnderTheInstallRootAndTildeIsHome)
{
    EnvGuard root("QUILLMERE_ROOT", "/tmp/qroot/");
    EnvGuard home("HOME", "/tmp/qhome");
    EXPECT_EQ(systemPath("/Applications/Quillmere"), "/tmp/qroot/Applications/Quillmere");
    EXPECT_EQ(resolvePath("~/.Quillmere/config.xml"), "/tmp/qhome/.Quillmere/config.xml");
    EXPECT_EQ(resolvePath("/Library/LaunchAgents"), "/tmp/qroot/Library/LaunchAgents");
    EXPECT_EQ(resolvePath("relative/file"), "relative/file");
}

TEST(Paths, DefaultRootIsTheFileSystemRoot)
{
    EnvGuard root("QUILLMERE_ROOT", "");
    EXPECT_EQ(systemPath("/Applications/Quillmere"), "/Applications/Quillmere");
}

TEST(Paths, BundleExecutableAndResources)
{
    EXPECT_EQ(bundleExecutable("/x/Driver/QuillmereDriver.app"),
              "/x/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver");
    EXPECT_EQ(bundleResources("/x/QuillmereAgent.app/"), "/x/QuillmereAgent.app/Contents/Resources");
}
