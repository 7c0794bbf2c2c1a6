// Programs coming and going: observers hear only their own program, and an
// end only of a process they saw start.

#include "platform/ProgramPresence.h"

#include <gtest/gtest.h>

using namespace quill::platform;

TEST(ProgramPresence, ObserversHearTheirOwnProgramStartAndEnd)
{
    TestProgramPresence presence;
    QList<QPair<qint64, bool>> heard;
    const int id = presence.addObserver(QStringLiteral("QuillmereDriver"),
                                        [&](qint64 pid, bool running) { heard << qMakePair(pid, running); });

    presence.announce(QStringLiteral("Quillmere"), 10, true);   // another program
    presence.announce(QStringLiteral("QuillmereDriver"), 11, false); // never seen starting
    presence.announce(QStringLiteral("QuillmereDriver"), 12, true);
    presence.announce(QStringLiteral("QuillmereDriver"), 12, false);
    presence.announce(QStringLiteral("QuillmereDriver"), 12, false); // told once
    EXPECT_EQ(heard, (QList<QPair<qint64, bool>>{{12, true}, {12, false}}));

    presence.removeObserver(id);
    presence.announce(QStringLiteral("QuillmereDriver"), 13, true);
    EXPECT_EQ(heard.size(), 2);
}
