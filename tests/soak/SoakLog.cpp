/*
 * Turns what a worker reports into tab-separated lines and reads them back as a WorkerLog. Both
 * sides rely on the same field order. The helpers at the end build a note's logged id and reduce
 * it to one that survives renames.
 */
#include "SoakLog.h"

#include <QTextStream>

#include <ctime>

namespace zettlix::soak {

qint64 now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

LogWriter::LogWriter(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        qFatal("cannot write %s", qPrintable(path));
}

void LogWriter::write(const QStringList& fields)
{
    // A tab or line break inside a field would shift the columns or split the record in readLog.
    QStringList clean;
    for (QString field : fields)
        clean << field.replace(u'\t', u' ').replace(u'\n', u' ');
    m_file.write((clean.join(u'\t') + u'\n').toUtf8());
}

// killedAt stands as the stop time unless an E line replaces it.
WorkerLog readLog(const QString& path, int worker, qint64 killedAt)
{
    WorkerLog log;
    log.worker = worker;
    log.stopped = killedAt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        const QString kind = f.value(0);
        if (kind == u"R") {
            log.ready = f.value(1).toLongLong();
        } else if (kind == u"B") {
            // The end stays 0, so uncertain() holds, until a C line fills it.
            log.commands.append(
                {worker, f.value(1).toLongLong(), 0, f.value(2), f.value(3), {}, {}});
        } else if (kind == u"C" && !log.commands.isEmpty()) {
            // Completes the latest B, so commands in one log must not overlap.
            Command& command = log.commands.last();
            command.end = f.value(2).toLongLong();
            command.outcome = f.value(5);
            command.detail = f.value(6);
        } else if (kind == u"A") {
            log.announcements.append(f.value(1).toLongLong());
        } else if (kind == u"E") {
            log.stopped = f.value(1).toLongLong();
        }
    }
    return log;
}

QString noteOf(const QString& id)
{
    // Drops the rename but keeps the sender: "Termin 101500/7@u1" becomes "Termin 101500@u1".
    const qsizetype at = id.lastIndexOf(u'@');
    return id.left(at < 0 ? id.size() : at).section(u'/', 0, 0) + (at < 0 ? QString() : id.mid(at));
}

bool isTwin(const QString& subject)
{
    return subject.startsWith(QLatin1String("Termin "));
}

QString idOf(const QString& subject, const QString& sender)
{
    return isTwin(subject) ? subject + u'@' + sender : subject;
}

} // namespace zettlix::soak
