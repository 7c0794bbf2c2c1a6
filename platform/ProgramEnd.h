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

namespace quill::platform {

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
