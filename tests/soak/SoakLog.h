#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace zettlix::soak {

// Nanoseconds of the machine's monotonic clock, the same in every process.
qint64 now();

// Ends a message that the status line showed, not a box.
inline const QString StatusLineMark = QStringLiteral(" (status line)");

// What a worker did, one line each, written and flushed as it happens, so that the line
// of a command a killed worker was in stands in its log:
//   R <time>                                       ready
//   B <time> <command> <note>                      a command begins
//   C <begin> <end> <command> <note> <outcome> <detail>   it ended: ok, error or wrong
//   A <time>                                       another user's change was announced
//   E <time>                                       the worker stops
class LogWriter
{
public:
    explicit LogWriter(const QString& path);
    void write(const QStringList& fields);

private:
    QFile m_file;
};

struct Command
{
    int worker = 0;
    qint64 begin = 0;
    qint64 end = 0; // 0: the worker was killed during it
    QString name;
    QString note;
    QString outcome; // "ok", "error", "wrong", or empty when killed
    QString detail;
    bool ok() const { return outcome == u"ok"; }
    bool uncertain() const { return end == 0; }
};

// One run of one worker process: a generation of a worker slot.
struct WorkerLog
{
    int worker = 0;
    qint64 ready = 0;
    qint64 stopped = 0; // the end line, or when the driver killed it
    QList<Command> commands;
    QList<qint64> announcements;
};

WorkerLog readLog(const QString& path, int worker, qint64 killedAt);

// The note a subject stands for: subjects are "w<worker>g<generation>-<n>", a rename
// adds "/<m>". Subjects "Termin <time>" are written by several workers in the same second:
// such a note is told by its sender too, as "<subject>@<sender>".
QString noteOf(const QString& id);
bool isTwin(const QString& subject);
// What a note is logged as: its subject, and a twin's sender.
QString idOf(const QString& subject, const QString& sender);

} // namespace zettlix::soak
