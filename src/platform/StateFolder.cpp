/*
 * Keeps small named files in one per-user folder. Reading, writing, removing and setting aside all
 * build their target from path(), so the environment decides the place afresh on each call.
 * Writing first runs makeFolder(), which creates or checks the folder, and then replaces the file
 * through a temporary one. Failures travel back as text, with an empty text for success.
 */
#include "StateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString StateFolder::path()
{
    // An unset, empty or relative value falls back to the home folder: "/data/state" gives
    // "/data/state/zettlix", while "state" gives "~/.local/state/zettlix".
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (QDir::isAbsolutePath(state) ? state
                                        : QDir::homePath() + QStringLiteral("/.local/state")) +
           QStringLiteral("/zettlix");
}

QString StateFolder::filePath(const QString& name)
{
    return path() + u'/' + name;
}

PlainFile StateFolder::read(const QString& name, qint64 largest)
{
    return PlainFile::read(filePath(name), largest);
}

// Missing parents come from mkpath() with their usual mode; only the last folder is made with
// 0700.
QString StateFolder::makeFolder()
{
    const QString folder = path();
    const QByteArray encoded = QFile::encodeName(folder);
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    if (!parent.exists() && !QDir().mkpath(parent.absoluteFilePath()))
        return QStringLiteral("cannot make the folder %1").arg(parent.absoluteFilePath());
    // EEXIST is no failure here: whatever stands at the name is examined below.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return systemError(errno);
    struct stat info
    {
    };
    // lstat() does not follow a symbolic link, so a link in the folder's place is refused by the
    // next check, even if it points to a folder.
    if (::lstat(encoded.constData(), &info) != 0)
        return systemError(errno);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is no folder").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to somebody else").arg(folder);
    // Any bit for group or others leads to a chmod: 0755 & 077 is 055, while 0700 & 077 is 0 and
    // leaves the folder untouched.
    if ((info.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        return systemError(errno);
    return {};
}

QString StateFolder::write(const QString& name, const QByteArray& content)
{
    return write(name, {QByteArrayView(content)});
}

QString StateFolder::write(const QString& name, std::initializer_list<QByteArrayView> parts)
{
    if (const QString error = makeFolder(); !error.isEmpty())
        return error;
    QSaveFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The new file is made with the umask's mode: closed before anything is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    // A short count and the -1 of a failure both differ from the part's size. Returning before
    // commit() discards the temporary file, and a file already at the name stays as it was.
    for (const QByteArrayView part : parts)
        if (file.write(part.data(), part.size()) != part.size())
            return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

void StateFolder::remove(const QString& name)
{
    QFile::remove(filePath(name));
}

void StateFolder::setAside(const QString& name, const QString& why)
{
    const QString from = filePath(name);
    const QString to = from + QStringLiteral(".unusable");
    ::unlink(QFile::encodeName(to).constData());
    // Renaming never opens the entry, so a pipe cannot block it. The unlink before it drops an
    // earlier ".unusable" file, so one such file is kept per name.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        qWarning("zettlix: %s %s; it was moved to %s, and Zettlix starts afresh there",
                 qPrintable(from), qPrintable(why), qPrintable(to));
    else
        qWarning("zettlix: %s %s, and cannot be moved aside: %s", qPrintable(from), qPrintable(why),
                 qPrintable(systemError(errno)));
}

} // namespace zettlix
