// The platform a program's application object is made with: Qt's X11 one
// wherever an X server is there and the user chose none, given to Qt as an
// argument so that nothing of it reaches the programs it starts.

#include "platform/DisplayServer.h"
#include "support/ScopedVariables.h"

#include <gtest/gtest.h>

#include <QList>

using namespace quill;
using namespace quill::platform;

namespace {

QList<QByteArray> valuesOf(ApplicationArguments &arguments)
{
    QList<QByteArray> values;
    for (int i = 0; i < arguments.count(); ++i)
        values << QByteArray(arguments.values()[i]);
    return values;
}

} // namespace

TEST(DisplayServer, QtsX11PlatformIsTakenWhereAnXServerIsThereAndTheUserChoseNone)
{
    const QByteArray xcb = "xcb";
    const struct
    {
        const char *what;
        QByteArray display, chosen;
        QByteArrayList arguments;
        QByteArray expected;
    } cases[] = {
        {"an X server, nothing chosen", ":0", "", {"QuillmereAgent", "/mini"}, xcb},
        {"an X server, Wayland chosen", ":0", "wayland", {"QuillmereAgent"}, ""},
        {"an X server, offscreen chosen", ":0", "offscreen", {"QuillmereAgent"}, ""},
        {"an X server, X11 chosen", ":0", "xcb", {"QuillmereAgent"}, ""},
        {"an X server, chosen by argument", ":0", "", {"QuillmereAgent", "-platform", "wayland"}, ""},
        {"an X server, chosen by a long argument", ":0", "", {"QuillmereAgent", "/mini", "--platform", "wayland"}, ""},
        {"no X server", "", "", {"QuillmereAgent"}, ""},
        {"no X server, Wayland chosen", "", "wayland", {"QuillmereAgent"}, ""},
        {"the program's own name is no choice", ":0", "", {"-platform"}, xcb},
        {"an argument that only names it", ":0", "", {"QuillmereAgent", "-platformtheme", "gtk3"}, xcb},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qtPlatformToChoose(c.display, c.chosen, c.arguments), c.expected) << c.what;
}

// The arguments the application object gets, in the environment a program
// starts with; the environment itself stays as it was.
TEST(DisplayServer, TheChoiceIsAnArgumentOfTheApplicationObjectAndNotOfTheEnvironment)
{
    char program[] = "QuillmereGuide";
    char mini[] = "/mini";
    char *argv[] = {program, mini, nullptr};
    const struct
    {
        const char *what;
        const char *display;  // nullptr: unset
        const char *platform; // nullptr: unset
        QList<QByteArray> expected;
    } cases[] = {
        {"a Wayland session with XWayland", ":1", nullptr, {"QuillmereGuide", "/mini", "-platform", "xcb"}},
        {"QT_QPA_PLATFORM empty", ":1", "", {"QuillmereGuide", "/mini", "-platform", "xcb"}},
        {"the user's Wayland", ":1", "wayland", {"QuillmereGuide", "/mini"}},
        {"no X server", nullptr, nullptr, {"QuillmereGuide", "/mini"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedVariables variables({{"DISPLAY", c.display}, {"QT_QPA_PLATFORM", c.platform}});
        if (!c.display)
            qunsetenv("DISPLAY");
        if (!c.platform)
            qunsetenv("QT_QPA_PLATFORM");
        const QByteArray before = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        ApplicationArguments arguments(2, argv);
        EXPECT_EQ(valuesOf(arguments), c.expected);
        EXPECT_EQ(arguments.values()[arguments.count()], nullptr) << "the array does not end as main's";
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), wasSet);
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), before);
    }
}
