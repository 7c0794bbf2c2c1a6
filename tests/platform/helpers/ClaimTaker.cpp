// A start of a program that takes the session's claim, for the claim tests:
// `quillmere-test-claimtaker <path> [pid]` says "ready", waits for a line on
// its input, so that several take it at the same moment, then tries the
// claim on <path> (a holder of pid <pid> may not hold it) and says "held",
// "other <pid>" or "unavailable". It keeps what it took until its input
// closes.

#include "platform/ProgramClaim.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const qint64 refused = argc > 2 ? std::atoll(argv[2]) : -1;
    quill::platform::ProgramClaim claim(QString::fromLocal8Bit(argv[1]),
                                        [refused](qint64 pid) { return pid != refused; });
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
    switch (claim.tryTake()) {
    case quill::platform::ProgramClaim::State::Held:
        std::printf("held\n");
        break;
    case quill::platform::ProgramClaim::State::HeldByOther:
        std::printf("other %lld\n", static_cast<long long>(claim.holder()));
        break;
    case quill::platform::ProgramClaim::State::Unavailable:
        std::printf("unavailable\n");
        break;
    }
    std::fflush(stdout);
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
