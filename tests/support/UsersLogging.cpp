/*
 * Puts a filter in front of the one already installed: the earlier filter decides first, then
 * debug is switched off for categories starting with "quillmere.", so the later word wins. The
 * earlier filter sits in one static, so two UsersLogging objects must not overlap.
 */
#include "support/UsersLogging.h"

#include <QLoggingCategory>

#include <cstring>

namespace quill::test {

namespace {

QLoggingCategory::CategoryFilter s_testsFilter = nullptr;

// The tests' rules first, then the programs' debug lines off.
void usersFilter(QLoggingCategory *category)
{
    if (s_testsFilter)
        s_testsFilter(category);
    if (std::strncmp(category->categoryName(), "quillmere.", 10) == 0)
        category->setEnabled(QtDebugMsg, false);
}

} // namespace

QProcessEnvironment withUsersLogging(QProcessEnvironment environment)
{
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    return environment;
}

UsersLogging::UsersLogging()
{
    s_testsFilter = QLoggingCategory::installFilter(usersFilter);
}

UsersLogging::~UsersLogging()
{
    QLoggingCategory::installFilter(s_testsFilter);
    s_testsFilter = nullptr;
}

} // namespace quill::test
