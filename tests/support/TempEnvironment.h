#pragma once
// A test's own install root and home folder: QUILLMERE_ROOT and HOME point
// into a temporary folder for the test's lifetime and are restored after.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quill::test {

class TempEnvironment
{
public:
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment &) = delete;
    TempEnvironment &operator=(const TempEnvironment &) = delete;

    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot, m_oldHome;
    bool m_hadRoot, m_hadHome;
};

} // namespace quill::test
