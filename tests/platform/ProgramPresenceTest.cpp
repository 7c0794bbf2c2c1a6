// Programs coming and going: observers hear only their own program, and an
// end only of a process they saw start.

#include "platform/ProgramPresence.h"

#include <gtest/gtest.h>

using namespace quill::platform;

// Plays programs starting and ending by hand through announce(name, pid, running), while observers
// write what they are told into local lists. The lists are compared right after the announcements,
// with no event loop between, so observers have to be called inside announce itself. An end is
// passed on only for a pid whose start was announced, whether or not anyone was observing then.
// The last test changes the set of observers from inside their own calls.
TEST(ProgramPresence, ObserversHearTheirOwnProgramStartAndEnd)
{
    TestProgramPresence presence;
    QList<QPair<qint64, bool>> heard;
    const int id = presence.addObserver(QStringLiteral("QuillmereDriver"),
                                        [&](qint64 pid, bool running) { heard << qMakePair(pid, running); });

    presence.announce(QStringLiteral("Quillmere"), 10, true);   // another program
    // No start was announced for pid 11, so its end is dropped; otherwise {11, false} would be the
    // first entry heard.
    presence.announce(QStringLiteral("QuillmereDriver"), 11, false); // never seen starting
    presence.announce(QStringLiteral("QuillmereDriver"), 12, true);
    presence.announce(QStringLiteral("QuillmereDriver"), 12, false);
    presence.announce(QStringLiteral("QuillmereDriver"), 12, false); // told once
    EXPECT_EQ(heard, (QList<QPair<qint64, bool>>{{12, true}, {12, false}}));

    presence.removeObserver(id);
    presence.announce(QStringLiteral("QuillmereDriver"), 13, true);
    EXPECT_EQ(heard.size(), 2);
}

TEST(ProgramPresence, AProgramServingBeforeItWasWatchedIsSeenLeaving)
{
    TestProgramPresence presence;
    presence.announce(QStringLiteral("QuillmereDriver"), 20, true); // before any observer
    presence.announce(QStringLiteral("Quillmere"), 21, true);
    QList<QPair<qint64, bool>> heard;
    // The lower-case name still has to match QuillmereDriver: names are compared without regard to
    // case.
    presence.addObserver(QStringLiteral("quillmeredriver"),
                         [&](qint64 pid, bool running) { heard << qMakePair(pid, running); });
    EXPECT_TRUE(heard.isEmpty()); // it was not seen starting

    presence.announce(QStringLiteral("Quillmere"), 21, false);
    presence.announce(QStringLiteral("QuillmereDriver"), 20, false);
    presence.announce(QStringLiteral("QuillmereDriver"), 22, true);
    EXPECT_EQ(heard, (QList<QPair<qint64, bool>>{{20, false}, {22, true}}));
}

TEST(ProgramPresence, AnObserverRemovedWhileOthersAreToldIsNotCalled)
{
    TestProgramPresence presence;
    QStringList called;
    // Declared before the first observer because its lambda captures the id by reference; the
    // value is filled in before anything is announced.
    int second = 0;
    presence.addObserver(QStringLiteral("QuillmereDriver"), [&](qint64, bool) {
        called << QStringLiteral("first");
        presence.removeObserver(second);
    });
    second = presence.addObserver(QStringLiteral("QuillmereDriver"), [&](qint64, bool) { called << QStringLiteral("second"); });
    int self = 0;
    self = presence.addObserver(QStringLiteral("QuillmereDriver"), [&](qint64, bool) {
        called << QStringLiteral("self");
        presence.removeObserver(self); // the call that is running removes itself
        presence.addObserver(QStringLiteral("QuillmereDriver"), [&](qint64, bool) { called << QStringLiteral("added"); });
    });

    presence.announce(QStringLiteral("QuillmereDriver"), 30, true);
    EXPECT_EQ(called, (QStringList{QStringLiteral("first"), QStringLiteral("self")}));
    // The first observer removes `second` again here, so removing an id that is already gone must
    // do no harm.
    presence.announce(QStringLiteral("QuillmereDriver"), 30, false);
    EXPECT_EQ(called, (QStringList{QStringLiteral("first"), QStringLiteral("self"), QStringLiteral("first"),
                                   QStringLiteral("added")}));
}
