#pragma once
// Runs the event loop until a condition holds or the time is up.

#include <functional>

namespace quill::test {

// True when `done` held before `ms` milliseconds passed; a build with the
// sanitizers waits timeScale() times as long (support/Bounds.h), so that a
// wait that gives up stays a fault of the product, not of the build.
bool spinUntil(const std::function<bool()> &done, int ms = 5000);

// As spinUntil, with the loop's timers held: what makes `done` hold comes
// from a socket or a posted event, never from a timer's poll.
bool spinUntilWithoutTimers(const std::function<bool()> &done, int ms = 5000);

// Runs the event loop for `ms` milliseconds, in every build.
void spinFor(int ms);

} // namespace quill::test
