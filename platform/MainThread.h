#pragma once
// Work that must wait: the run loop's delayed blocks and timers. Every piece of
// work runs later on the main thread (the Qt event loop).

#include <functional>

class QObject;

namespace quill::platform {

// Runs `work` on the main thread after `delayMs` milliseconds (0: as soon as
// the event loop is back). When `context` is given and is destroyed before
// then, the work is dropped.
void runOnMainThread(int delayMs, std::function<void()> work, QObject *context = nullptr);

} // namespace quill::platform
