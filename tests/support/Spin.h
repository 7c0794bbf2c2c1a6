#pragma once
// Runs the event loop until a condition holds or the time is up.

#include <functional>

namespace quill::test {

// True when `done` held before `ms` milliseconds passed.
bool spinUntil(const std::function<bool()> &done, int ms = 5000);

// Runs the event loop for `ms` milliseconds.
void spinFor(int ms);

} // namespace quill::test
