/*
 * Points two variables into a temporary folder and puts them back at the end.
 */
#include "support/TempEnvironment.h"

#include <QDir>

namespace quill::test {

// The old values are read in the initializer list, before the body overwrites them.
TempEnvironment::TempEnvironment()
    : m_oldRoot(qgetenv("QUILLMERE_ROOT")), m_oldHome(qgetenv("HOME")),
      m_hadRoot(qEnvironmentVariableIsSet("QUILLMERE_ROOT")), m_hadHome(qEnvironmentVariableIsSet("HOME"))
{
    QDir().mkpath(root());
    QDir().mkpath(home());
    qputenv("QUILLMERE_ROOT", root().toUtf8());
    qputenv("HOME", home().toUtf8());
}

TempEnvironment::~TempEnvironment()
{
    // A variable that was unset is removed again, not left set to an empty value.
    m_hadRoot ? qputenv("QUILLMERE_ROOT", m_oldRoot) : qunsetenv("QUILLMERE_ROOT");
    m_hadHome ? qputenv("HOME", m_oldHome) : qunsetenv("HOME");
}

} // namespace quill::test
