#pragma once
// A program's last line: every way one of our programs ends says why, in one
// line on standard error led by the program's name as its warnings are
// ("QuillmereAgent: ends: ..."), so that no program of ours ends silently.
//
// - A return from main, or exit() from anywhere: the reason the program gave
//   last (setEndingReason), or that exit() was called.
// - A signal whose default action ends a program (SIGTERM, SIGINT, SIGHUP,
//   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM): its name, and the process
//   that sent it (itself, as GLib does on a lost bus, or the kernel). The
//   program then ends as the signal would have ended it. A signal that was
//   ignored when the program started stays ignored. SIGPIPE is ignored: a
//   write to a pipe or socket nobody reads any more fails, and the program
//   goes on.
// - A crash: the crash handler's lines (platform/CrashHandler.h).
// SIGKILL and SIGSTOP cannot be caught: a program of ours that sends SIGKILL
// says so itself, a program that ends itself so calls logEnding first.
//
// - An end that leaves the program nothing to go back to (its X server or
//   its Wayland compositor gone): endAtOnce, with the reason and the status.
//
// A program with work that must still be done as it ends (keys to let go
// of, settings not yet saved) names it with setLastWork: an ending signal
// then reaches the main thread's event loop, which does that work once and
// only then ends the program as the signal would have. Further ending
// signals meanwhile (a session's end sends SIGHUP right after SIGTERM) wait
// for it too; a main thread that has not done it within kLastWorkSeconds is
// ended at once, with a line that says so.

#include <functional>

namespace quill::platform {

constexpr unsigned kLastWorkSeconds = 10;

// Call on the main thread once its application object exists; nullptr takes
// the work back (before what it uses goes).
void setLastWork(std::function<void()> work);

// Does the last work now, once, when called on the main thread; elsewhere
// nothing.
void runLastWork();

// Ends the program with `status`, saying `why` (unless another end came
// first and said its own), without exit handlers or the destructors of
// static objects: they would use what is gone, and an X connection closed
// again calls the handler that ends the program, inside the end. The last
// work is done first: at once on the main thread (and once only: an end met
// inside the last work cuts it short), else by the main thread as for an
// ending signal, this thread waiting for the end. From any thread; never
// returns.
[[noreturn]] void endAtOnce(int status, const char *why);

// As endAtOnce, for an end met on a thread other than the main one inside a
// call that must not stop where it stands (one that holds a lock the last
// work may need): the main thread is asked for the last work and the end,
// and this returns, so that the thread goes on out of that call; it must
// start nothing the end makes pointless. On the main thread, or with no
// last work set, it is endAtOnce.
void askMainThreadToEndAtOnce(int status, const char *why);

// Installs all of it, and the crash handler, for `program`; first thing in
// main, before any other thread starts.
void installEndingLog(const char *program);

// What the next return from main or exit() says ("another agent runs in this
// session"); the last one given holds. With `keepGiven`, only when none was
// given yet (the end of the event loop, after a quit that said why).
void setEndingReason(const char *why, bool keepGiven = false);

// Gives `why` as the reason and returns `status`: `return endWith(0, "...")`
// in main.
int endWith(int status, const char *why);

// Says now that the program ends, and why, for an end that leaves no later
// chance (a SIGKILL it sends itself); nothing more is said at exit.
void logEnding(const char *why);

} // namespace quill::platform
