// Tests that run again in a mount namespace of their own and pass, fail or
// skip there: the outer runs OwnMountsTest looks at. Built beside the
// tests, not listed among them.

#include "support/SmallFilesystem.h"

#include <gtest/gtest.h>

TEST(OwnMountsChild, Passes)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
}

TEST(OwnMountsChild, Fails)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    ADD_FAILURE() << "failed in the namespace";
}

TEST(OwnMountsChild, Skips)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    GTEST_SKIP() << "nothing to mount here";
}
