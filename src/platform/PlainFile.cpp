/*
 * Opens the path without waiting, checks kind and size on the open descriptor, then reads up to
 * the size found there. Checking the descriptor rather than the path means that the file examined
 * is the one read. Each way out sets the status, and content stays empty unless that is Read.
 */
#include "PlainFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix {

PlainFile PlainFile::read(const QString& path, qint64 largest)
{
    PlainFile file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.status = errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
        file.error = QString::fromLocal8Bit(std::strerror(errno));
        return file;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.status = Status::NotAFile;
        return file;
    }
    if (info.st_size > largest) {
        file.status = Status::TooLarge;
        return file;
    }
    file.content.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < file.content.size()) {
        const ssize_t got =
            ::read(fd, file.content.data() + done, std::size_t(file.content.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.status = Status::Unreadable;
            file.error = QString::fromLocal8Bit(std::strerror(errno));
            file.content.clear();
            return file;
        }
        // The file has shrunk since fstat(); truncate() below cuts off the bytes that were never
        // filled.
        if (got == 0)
            break;
        done += got;
    }
    file.content.truncate(done);
    file.status = Status::Read;
    return file;
}

bool PlainFile::isSomethingElse(const QString& path)
{
    struct stat info
    {
    };
    // stat() follows links, so a link to a plain file gives false, as does a path with nothing
    // there.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace zettlix
