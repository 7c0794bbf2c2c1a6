#include "tools/qtfaults/QtFaultMessages.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test runs with an application object, so that timers, the event loop
// and windows work as they do in the programs (offscreen, see the test setup).
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Neither a test nor a program it starts makes a real input device on the
    // machine that runs it.
    if (!qEnvironmentVariableIsSet("QUILLMERE_UINPUT"))
        qputenv("QUILLMERE_UINPUT", "/dev/null/uinput");
    // The programs' debug lines, off for a user, are part of what the tests
    // read; the pen path's traces stay off, as a test of the hot path expects.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "quillmere.*.debug=true;quillmere.pen.debug=false");
    // Nor does any read or write the desktop settings of the machine's user.
    if (!qEnvironmentVariableIsSet("GSETTINGS_BACKEND"))
        qputenv("GSETTINGS_BACKEND", "memory");
    // A style sheet Qt dropped or a connection it could not make fails the
    // test that caused it.
    quill::qtfaults::watchForFaults([](const QString &message) { ADD_FAILURE() << qPrintable(message); });
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
