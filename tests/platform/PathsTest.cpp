#include "platform/Paths.h"
#include "support/TempEnvironment.h"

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
    quill::test::TempEnvironment env;
    qputenv("QUILLMERE_ROOT", (env.root() + "/").toUtf8());
    EXPECT_EQ(systemPath("/Applications/Quillmere"), env.root() + "/Applications/Quillmere");
    EXPECT_EQ(resolvePath("~/.Quillmere/config.xml"), env.home() + "/.Quillmere/config.xml");
    EXPECT_EQ(resolvePath("/Library/LaunchAgents"), env.root() + "/Library/LaunchAgents");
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
