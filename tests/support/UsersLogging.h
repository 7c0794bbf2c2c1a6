#pragma once
// A user's log, for a test whose verdict is about load: the tests turn every
// debug line of the programs on (testmain.cpp), a user's programs run with
// them off, and a program that writes several lines for each report is
// slower than the one a user has. Such a test measures what a user gets.
// Tests that read debug lines keep them.

#include <QProcessEnvironment>

namespace quill::test {

// `environment` as a user's session gives it to a program: no logging rules
// of the tests'.
QProcessEnvironment withUsersLogging(QProcessEnvironment environment);

// While it lives, this process's own debug lines are off, as they are in a
// user's programs.
class UsersLogging
{
public:
    UsersLogging();
    ~UsersLogging();
    UsersLogging(const UsersLogging &) = delete;
    UsersLogging &operator=(const UsersLogging &) = delete;
};

} // namespace quill::test
