#pragma once
// A filesystem of a test's own (a small tmpfs over a folder), to see what the
// programs do when the disk is full.
//
// Mounting needs a mount namespace the test may change. A test that mounts
// begins with QUILL_RUN_WITH_OWN_MOUNTS(): the test program runs that one
// test again in a child process inside a new user and mount namespace
// (`unshare --map-root-user --mount`), where it may mount, and the child's
// result is the test's: its failure a failure, its skip a skip. Where no user namespace can be made, a test run by
// root mounts where it runs and unmounts when it ends; anywhere else the
// test is skipped, saying why.

#include <QString>

#include <gtest/gtest.h>

namespace quill::test {

enum class OwnMounts
{
    Here,           // run the test's body in this process
    RanInChild,     // the child ran it; its result is reported
    SkippedInChild, // the child skipped it: skip with the child's reason
    Unavailable,    // neither works: skip with the reason
};

// Decides where the current test runs; `why` says why mounting cannot work,
// or why the child skipped the test.
OwnMounts ownMounts(QString &why);

// True in the child that runs a test inside a mount namespace of its own,
// where a mount changes nothing outside it (not so for root's fallback).
bool mountsAreTheTestsOwn();

// A tmpfs of `bytes` mounted over `folder` (made when missing) while it
// lives.
class SmallFilesystem
{
public:
    SmallFilesystem(const QString &folder, qint64 bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Takes every free block with a file of its own, so that the next write
    // of a new file fails with "no space left"; false when it cannot.
    bool fill();
    // Gives that space back.
    void release();

private:
    QString m_folder;
    QString m_filler;
    QString m_error;
    bool m_mounted = false;
};

} // namespace quill::test

#define QUILL_RUN_WITH_OWN_MOUNTS()                                                                                    \
    do {                                                                                                               \
        QString quillWhyNoMounts;                                                                                      \
        switch (::quill::test::ownMounts(quillWhyNoMounts)) {                                                          \
        case ::quill::test::OwnMounts::Here:                                                                           \
            break;                                                                                                     \
        case ::quill::test::OwnMounts::RanInChild:                                                                     \
            return;                                                                                                    \
        case ::quill::test::OwnMounts::SkippedInChild:                                                                 \
            GTEST_SKIP() << "skipped in a mount namespace of its own: " << quillWhyNoMounts.toStdString();             \
        case ::quill::test::OwnMounts::Unavailable:                                                                    \
            GTEST_SKIP() << "no filesystem of the test's own can be mounted: " << quillWhyNoMounts.toStdString();      \
        }                                                                                                              \
    } while (false)
