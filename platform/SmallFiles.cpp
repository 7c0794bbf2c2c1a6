#include "platform/SmallFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::platform {

namespace {

const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "no regular file";
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool readSmallFile(const QString &path, QByteArray &out, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    Descriptor file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return false;
        if (error == ELOOP)
            qWarning("%s refused: a symbolic link", name.constData());
        else
            qWarning("%s cannot be read: %s", name.constData(), std::strerror(error));
        return false;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning("%s refused: %s", name.constData(), kindOf(info.st_mode));
        return false;
    }
    if (info.st_size > limit) {
        qWarning("%s refused: %lld bytes, more than %lld", name.constData(), qlonglong(info.st_size), limit);
        return false;
    }
    // The size may change while it is read: never more than the bound.
    QByteArray bytes(int(qMin(qint64(info.st_size), limit)) + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total <= limit) {
        if (total == bytes.size())
            bytes.resize(int(qMin(limit + 1, qint64(bytes.size()) * 2)));
        const ssize_t n = ::read(file.fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            qWarning("%s cannot be read: %s", name.constData(), std::strerror(errno));
            return false;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > limit) {
        qWarning("%s refused: it grew past %lld bytes while read", name.constData(), limit);
        return false;
    }
    bytes.truncate(int(total));
    out = bytes;
    return true;
}

bool writeSmallFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    mode_t mode = 0;
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            qWarning("%s not written: %s stands there", name.constData(), kindOf(info.st_mode));
            return false;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        qWarning("%s not written: %s", name.constData(), std::strerror(errno));
        return false;
    }
    // The new content goes to a file of its own beside the target (made
    // afresh, never opened through a link) and is renamed over the target:
    // rename replaces whatever name stands there, a link included, and never
    // writes through it.
    QByteArray temporary = QFile::encodeName(QFileInfo(path).absolutePath()) + "/." + QFile::encodeName(QFileInfo(path).fileName())
        + ".XXXXXX";
    Descriptor file;
    file.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file.fd < 0) {
        qWarning("%s not written: %s", name.constData(), std::strerror(errno));
        return false;
    }
    if (mode == 0) {
        mode = 0644;
    }
    const bool written = ::fchmod(file.fd, mode) == 0 && writeAll(file.fd, bytes.constData(), bytes.size())
        && ::fsync(file.fd) == 0;
    const int error = errno;
    ::close(file.fd);
    file.fd = -1;
    if (!written || ::rename(temporary.constData(), name.constData()) != 0) {
        qWarning("%s not written: %s", name.constData(), std::strerror(written ? errno : error));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace quill::platform
