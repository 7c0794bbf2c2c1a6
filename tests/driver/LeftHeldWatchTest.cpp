// When the driver lets go of what other programs of ours left held where it
// posts: as it starts, and each time an agent ends, however it ends (the bus
// tells an end the same way for a quit, a kill and a crash).

#include "driver/LeftHeldWatch.h"
#include "platform/ProgramPresence.h"
#include "platform/RecordingEventSink.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(LeftHeldWatch, AtTheDriversStartAndAtEachAgentsEndOnly)
{
    platform::RecordingEventSink sink;
    platform::TestProgramPresence presence;
    platform::setEventSink(&sink);
    platform::setProgramPresence(&presence);
    // An agent that served before the driver started leaves like any other.
    presence.announce(QStringLiteral("QuillmereAgent"), 100, true);
    {
        driver::LeftHeldWatch watch;
        EXPECT_EQ(sink.letGoes(), 1) << "at the start";
        const struct
        {
            const char *program;
            qint64 pid;
            bool running;
            int letGoes;
        } steps[] = {
            {"QuillmereGuide", 101, true, 1},     {"QuillmereGuide", 101, false, 1},
            {"Quillmere", 102, true, 1},          {"Quillmere", 102, false, 1},
            {"QuillmereAgent", 100, false, 2},    {"QuillmereAgent", 103, true, 2},
            {"QuillmereDriver", 104, true, 2},    {"QuillmereDriver", 104, false, 2},
            {"QuillmereAgent", 103, false, 3},
        };
        for (const auto &s : steps) {
            presence.announce(QString::fromLatin1(s.program), s.pid, s.running);
            EXPECT_EQ(sink.letGoes(), s.letGoes) << s.program << " " << s.pid << (s.running ? " starts" : " ends");
        }
    }
    presence.announce(QStringLiteral("QuillmereAgent"), 105, true);
    presence.announce(QStringLiteral("QuillmereAgent"), 105, false);
    EXPECT_EQ(sink.letGoes(), 3) << "after the driver's end";
    platform::setProgramPresence(nullptr);
    platform::setEventSink(nullptr);
}
