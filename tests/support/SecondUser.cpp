/*
 * Forks a child that changes to the second user, runs the step and hands its answer back as an
 * exit code.
 */
#include "support/SecondUser.h"

#include <sys/wait.h>
#include <unistd.h>

namespace quill::test {

bool asSecondUser(const std::function<bool()> &step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The group goes first: once the process has given up root, it may no longer change its
        // group.
        if (::setgid(kSecondUsersGroup) != 0 || ::setuid(kSecondUser) != 0)
            ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace quill::test
