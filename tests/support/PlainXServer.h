#pragma once
// What an X server without a compositing manager shows: a test that looks at
// the screen begins with QUILL_RUN_ON_PLAIN_X_SERVER(). The test program runs
// that one test again in a child process, with Qt on a private Xvfb of
// 1920 x 1080 where openbox manages the windows and nothing composites them;
// the child's result is the test's, its skip a skip. Without Xvfb or openbox
// the test is skipped, saying why.

#include <QString>

#include <gtest/gtest.h>

namespace quill::test {

enum class PlainXServer
{
    Here,        // this process is on the server: run the test's body
    RanInChild,  // the child ran it; its failures are the test's
    Skipped,     // skip, `why` says why
};

// Decides where the current test runs. A child that failed fails the test.
PlainXServer onPlainXServer(QString &why);

} // namespace quill::test

#define QUILL_RUN_ON_PLAIN_X_SERVER()                                                                                  \
    do {                                                                                                               \
        QString quillWhy;                                                                                              \
        switch (::quill::test::onPlainXServer(quillWhy)) {                                                             \
        case ::quill::test::PlainXServer::Here:                                                                        \
            break;                                                                                                     \
        case ::quill::test::PlainXServer::RanInChild:                                                                  \
            return;                                                                                                    \
        case ::quill::test::PlainXServer::Skipped:                                                                     \
            GTEST_SKIP() << qPrintable(quillWhy);                                                                      \
        }                                                                                                              \
    } while (false)
