/*
 * Makes, links and removes a tree whose full path is too long to be passed to the system. Each
 * step works from the descriptor of the folder above and names just one entry in it, so no call
 * sees the long path. The constructor settles the names before it makes the first folder, and the
 * destructor walks the same names, so it also clears a tree that was only partly made.
 */
#include "support/LongPathChain.h"

#include <QFile>
#include <QVector>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::test {

namespace {

// Removes what is in the folder open at `fd`, through descriptors.
void emptyFolder(int fd)
{
    // closedir closes the descriptor it was given, while the caller still uses and closes `fd`;
    // hence the copy.
    const int listed = ::dup(fd);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // A link is not followed: opening it fails, and it is removed as a file, its target
        // untouched.
        const int inner = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            emptyFolder(inner);
            ::close(inner);
            ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.constData(), 0);
        }
    }
    ::closedir(dir);
}

} // namespace

LongPathChain::LongPathChain(const QString &base, int bytes, const QByteArray &endName)
    : m_base(QFile::encodeName(base)), m_endName(endName)
{
    // What the folders fill, "/" and a name each, spread evenly.
    int room = bytes - m_base.size() - (endName.isEmpty() ? 0 : int(endName.size()) + 1);
    // Rounded up, as one folder fills at most NAME_MAX + 1 bytes: with 255, a room of 515 takes 3
    // folders. Each needs at least a slash and one letter, or nothing is made.
    const int count = (room + NAME_MAX) / (NAME_MAX + 1);
    if (count < 1 || room < 2 * count)
        return;
    for (int i = 0; i < count; ++i) {
        // Shares what is left among the folders left, so the remainder is used up exactly: 515
        // over 3 gives 171, 172 and 172, slashes included.
        const int size = room / (count - i) - 1;
        m_names << QByteArray(size, char('a' + i % 26));
        room -= size + 1;
    }
    int fd = ::open(m_base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray &name : qAsConst(m_names)) {
        if (fd < 0)
            return;
        // A folder that already exists counts as a failure, as does one that cannot be opened.
        const int next = ::mkdirat(fd, name.constData(), 0755) == 0
            ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return;
    ::close(fd);
    m_end = m_base + '/' + m_names.join('/');
    if (!endName.isEmpty())
        m_end += '/' + endName;
    m_made = true;
}

LongPathChain::~LongPathChain()
{
    QVector<int> fds{::open(m_base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (const QByteArray &name : qAsConst(m_names)) {
        if (fds.last() < 0)
            break;
        fds << ::openat(fds.last(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // The deepest first: each folder holds only what was put there once the
    // one below it is gone.
    for (int i = fds.size() - 1; i >= 0; --i) {
        if (fds[i] < 0)
            continue;
        // fds[i] is the folder m_names[i - 1], opened from fds[i - 1]. The base, at 0, is only
        // closed.
        if (i > 0) {
            emptyFolder(fds[i]);
            ::unlinkat(fds[i - 1], m_names[i - 1].constData(), AT_REMOVEDIR);
        }
        ::close(fds[i]);
    }
}

bool LongPathChain::linkFrom(const QString &at)
{
    if (!m_made)
        return false;
    // The first folder from which the rest of the way fits in a link.
    QByteArray folder = m_base;
    for (int i = 0; i < m_names.size(); ++i) {
        QByteArray rest = m_names.mid(i).join('/');
        if (!m_endName.isEmpty())
            rest += '/' + m_endName;
        const QByteArray hop = folder + "/next";
        // PATH_MAX counts the terminating NUL, so a path must be shorter. Going down shortens
        // `rest` and lengthens `hop`; where no folder suits both, the result is false.
        if (rest.size() < PATH_MAX && hop.size() < PATH_MAX)
            return ::symlink(rest.constData(), hop.constData()) == 0
                   && ::symlink(hop.constData(), QFile::encodeName(at).constData()) == 0;
        folder += '/' + m_names[i];
    }
    return false;
}

} // namespace quill::test
