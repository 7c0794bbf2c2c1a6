#pragma once
// The bound on the applications one per-application section of a device
// (tablet, remote, radial menu) reads. Each App makes a profile record of
// tens of kilobytes: a file with a hundred thousand of them would take
// gigabytes. The window offers far fewer than the bound.

#include <QDebug>

namespace quill {

constexpr int kMaxAppPaths = 1000;

class AppPathBound
{
public:
    explicit AppPathBound(const char *section) : m_Section(section) {}
    AppPathBound(const AppPathBound &) = delete;
    AppPathBound &operator=(const AppPathBound &) = delete;
    ~AppPathBound()
    {
        if (m_Ignored > 0)
            qWarning() << m_Section << "holds more than" << kMaxAppPaths << "applications;" << m_Ignored
                       << "past them are ignored";
    }

    // True when a profile for the path may be made: the section holds it
    // already (`known`) or holds fewer than the bound (`held` paths).
    bool admits(bool known, int held)
    {
        if (known || held < kMaxAppPaths)
            return true;
        ++m_Ignored;
        return false;
    }

    int ignored() const { return m_Ignored; }

private:
    const char *m_Section;
    int m_Ignored = 0;
};

} // namespace quill
