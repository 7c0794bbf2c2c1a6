/*
 * Checks how installation paths are worked out from a root folder, which comes from QUILLMERE_ROOT
 * when that holds a value and otherwise from the running program's own path. System paths are put
 * under that root, while a leading tilde leads to the home folder and relative paths stay as they
 * are. The root lookup is tested alone on a table of executable paths, then together with the
 * environment. Because the variable belongs to the whole process, a guard sets it for one scope
 * and puts the former state back.
 */
#include "platform/Paths.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

using namespace quill::platform;

namespace {
struct EnvGuard {
    QByteArray name, old;
    // Kept besides old so that a variable that was not set before is removed again, not left
    // behind with an empty value.
    bool had;
    // Members are initialised in the order they are declared and before the body runs, so old and
    // had describe the state before qputenv changes it.
    EnvGuard(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) { qputenv(n, value); }
    ~EnvGuard() { had ? qputenv(name, old) : qunsetenv(name); }
};
} // namespace

TEST(Paths, SystemPathsLieUnderTheInstallRootAndTildeIsHome)
{
    quill::test::TempEnvironment env;
    // The added slash checks that joining does not double it: the results below have a single one
    // after the root.
    qputenv("QUILLMERE_ROOT", (env.root() + "/").toUtf8());
    EXPECT_EQ(systemPath("/Applications/Quillmere"), env.root() + "/Applications/Quillmere");
    EXPECT_EQ(resolvePath("~/.Quillmere/config.xml"), env.home() + "/.Quillmere/config.xml");
    EXPECT_EQ(resolvePath("/Library/LaunchAgents"), env.root() + "/Library/LaunchAgents");
    EXPECT_EQ(resolvePath("relative/file"), "relative/file");
}

TEST(Paths, TheInstallRootComesFromTheProgramsOwnPath)
{
    const struct {
        const char *executable;
        QString root; // null: not inside an installation
    } cases[] = {
        {"/opt/quillmere/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", "/opt/quillmere"},
        {"/opt/quillmere/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere", "/opt/quillmere"},
        {"/opt/quillmere/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent", "/opt/quillmere"},
        {"/opt/quillmere/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver", "/opt/quillmere"},
        {"/opt/q/Library/Application Support/Quillmere/QuillmereDriver.app/Contents/MacOS/QuillmereDriver", "/opt/q"},
        {"/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", ""},
        {"/home/a user/My Programs/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", "/home/a user/My Programs"},
        // A root inside a folder named like the installation's own stays whole.
        {"/home/u/Library/test/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", "/home/u/Library/test"},
        {"/home/u/Library/x/Library/Application Support/Quillmere/QuillmereDriver.app/Contents/MacOS/QuillmereDriver",
         "/home/u/Library/x"},
        {"/usr/local/bin/Quillmere", QString()},
        {"/home/u/Library/src/build/driver/QuillmereDriver", QString()},
        {"/opt/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", QString()},
        {"Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", QString()},
        {"", QString()},
    };
    for (const auto &c : cases) {
        const QString root = installRootOf(QString::fromUtf8(c.executable));
        EXPECT_EQ(root, c.root) << c.executable;
        // QString's == treats null and empty as equal, so this second check is needed to tell an
        // installation directly under / (an empty root) from a program outside any installation (a
        // null one).
        EXPECT_EQ(root.isNull(), c.root.isNull()) << c.executable;
    }
}

TEST(Paths, TheEnvironmentsRootWinsOverTheProgramsPath)
{
    {
        EnvGuard root("QUILLMERE_ROOT", "/srv/other root//");
        // Both trailing slashes are removed, while the space inside the name stays.
        EXPECT_EQ(installRoot(), "/srv/other root");
        EXPECT_EQ(systemPath("/Library/LaunchAgents"), "/srv/other root/Library/LaunchAgents");
        EXPECT_TRUE(locateInstallation("test"));
    }
    // Unset, the test program (outside any installation) has no root of its
    // own; outside a bundle that is a build tree, not a fault.
    EnvGuard root("QUILLMERE_ROOT", "");
    // The guard sets the variable to an empty value, which counts as no root at all, so the
    // program's own path decides.
    EXPECT_TRUE(installRoot().isNull());
    // With a null root a system path comes back unchanged.
    EXPECT_EQ(systemPath("/Applications/Quillmere"), "/Applications/Quillmere");
    EXPECT_TRUE(locateInstallation("test"));
}

TEST(Paths, BundleExecutableAndResources)
{
    EXPECT_EQ(bundleExecutable("/x/Driver/QuillmereDriver.app"),
              "/x/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver");
    // A slash at the end of the bundle's path is not doubled in the result.
    EXPECT_EQ(bundleResources("/x/QuillmereAgent.app/"), "/x/QuillmereAgent.app/Contents/Resources");
}
