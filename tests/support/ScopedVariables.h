/*
 * Sets the variables in the constructor, after noting for each whether it was set and to what, and
 * uses those notes in the destructor.
 */
#pragma once
// Environment variables set while the object lives, put back as they were.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace quill::test {

class ScopedVariables
{
public:
    explicit ScopedVariables(const QList<QPair<QByteArray, QByteArray>> &variables)
    {
        for (const auto &v : variables) {
            // The old value must be read before qputenv overwrites it.
            m_before.append({v.first, qEnvironmentVariableIsSet(v.first.constData()), qgetenv(v.first.constData())});
            qputenv(v.first.constData(), v.second);
        }
    }
    ~ScopedVariables()
    {
        for (const Before &b : m_before)
            b.was ? qputenv(b.name.constData(), b.value) : qunsetenv(b.name.constData());
    }
    ScopedVariables(const ScopedVariables &) = delete;
    ScopedVariables &operator=(const ScopedVariables &) = delete;

private:
    struct Before
    {
        QByteArray name;
        // Tells an unset variable from one set to nothing, since qgetenv gives an empty value for
        // both.
        bool was;
        QByteArray value;
    };
    QList<Before> m_before;
};

} // namespace quill::test
