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

// Gives the file `from` the name `to` only where nothing stands: a hard link
// fails on an existing name; a filesystem without hard links gets a rename
// once nothing stands there.
bool placeWithoutReplacing(const char *from, const char *to)
{
    if (::link(from, to) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    struct stat info {};
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from, to) == 0;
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

bool writeSmallFile(const QString &path, const QByteArray &bytes, Existing existing, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    const auto fail = [&](const QString &why) {
        qWarning("%s not written: %s; what stood there stays as it was", name.constData(), qUtf8Printable(why));
        if (reason)
            *reason = why;
        return false;
    };
    const auto failedStep = [](const char *step, int error) {
        return QStringLiteral("%1 failed: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
    };
    mode_t mode = 0644;
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return fail(QStringLiteral("%1 stands there").arg(QLatin1String(kindOf(info.st_mode))));
        if (existing == Existing::Keep)
            return fail(QStringLiteral("a file stands there"));
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The new content goes to a file of its own beside the target (made
    // afresh, never opened through a link), written without a buffer that
    // could fail unseen later, and synced before it takes the target's name:
    // rename replaces whatever name stands there, a link included, and never
    // writes through it.
    const QFileInfo target(path);
    QByteArray temporary = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName())
        + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(failedStep("making a file beside it", errno));
    const char *step = nullptr;
    if (::fchmod(fd, mode) != 0)
        step = "setting its mode";
    else if (!writeAll(fd, bytes.constData(), bytes.size()))
        step = "writing";
    else if (::fsync(fd) != 0)
        step = "syncing";
    int error = errno;
    if (::close(fd) != 0 && !step) {
        step = "closing";
        error = errno;
    }
    if (!step) {
        const char *from = temporary.constData();
        const bool placed = existing == Existing::Replace ? ::rename(from, name.constData()) == 0
                                                          : placeWithoutReplacing(from, name.constData());
        if (!placed) {
            step = existing == Existing::Replace ? "renaming" : "putting it in place";
            error = errno;
        }
    }
    if (step || existing == Existing::Keep)
        ::unlink(temporary.constData());
    return step ? fail(failedStep(step, error)) : true;
}

bool copySmallFile(const QString &from, const QString &to, Existing existing, qint64 limit)
{
    QByteArray bytes;
    if (!readSmallFile(from, bytes, limit)) {
        // The reader says every cause but a missing file.
        struct stat info {};
        if (::lstat(QFile::encodeName(from).constData(), &info) != 0)
            qWarning("%s not written: %s is missing", qUtf8Printable(to), qUtf8Printable(from));
        return false;
    }
    // A copy refreshed at every start mostly finds what it would write: that
    // costs no write and no sync.
    if (existing == Existing::Replace) {
        struct stat info {};
        QByteArray current;
        if (::lstat(QFile::encodeName(to).constData(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_size == bytes.size() && readSmallFile(to, current, limit) && current == bytes)
            return true;
    }
    return writeSmallFile(to, bytes, existing);
}

} // namespace quill::platform
