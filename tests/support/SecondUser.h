#pragma once
// A second user for the tests that need one (they run as root): what that
// user does is done in a process of its own, as `nobody` in group
// `nogroup`.

#include <functional>

#include <sys/types.h>

namespace quill::test {

constexpr uid_t kSecondUser = 65534;
constexpr gid_t kSecondUsersGroup = 65534;

// Runs `step` as the second user in a child process; true when it could
// become that user and `step` answered true.
bool asSecondUser(const std::function<bool()> &step);

} // namespace quill::test
