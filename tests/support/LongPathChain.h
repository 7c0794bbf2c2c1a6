#pragma once
// Paths longer than the system opens by name (PATH_MAX), reached by a chain
// of two links of the user's own, each short enough to be made and read:
// what a user may build by linking into a deep tree.

#include <QByteArray>
#include <QList>
#include <QString>

namespace quill::test {

class LongPathChain
{
public:
    // Folders below `base` (a folder without links on its path) whose
    // deepest, with `endName` in it when that is not empty, has a path of
    // exactly `bytes` bytes; `endName` itself is not made. The folders are
    // made through descriptors, as a path that long cannot be made by name,
    // each name as long as names may be.
    LongPathChain(const QString &base, int bytes, const QByteArray &endName = QByteArray());
    // Removes the folders, through descriptors, with whatever was put in
    // them.
    ~LongPathChain();
    LongPathChain(const LongPathChain &) = delete;
    LongPathChain &operator=(const LongPathChain &) = delete;

    // False when the folders could not be made.
    bool made() const { return m_made; }
    // The path the chain leads to.
    QByteArray end() const { return m_end; }
    // Makes a link at `at` to a link in a folder half-way down, which leads
    // on to end(); false when either cannot be made.
    bool linkFrom(const QString &at);

private:
    QByteArray m_base;
    QList<QByteArray> m_names; // the folders below the base, top first
    QByteArray m_endName;
    QByteArray m_end;
    bool m_made = false;
};

} // namespace quill::test
