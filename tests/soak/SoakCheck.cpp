/*
 * Judges a soak run after it has ended, from the workers' command logs and the rows left in the
 * database. check first sorts the commands by outcome into a map of notes, then attaches the final
 * rows to the same keys, and only then compares what was acknowledged with what is there. A last
 * pass matches announcements against other workers' commands by time. secondsToStoreAgain measures
 * recovery after a promotion from the same logs, and table turns the finished figures into text.
 * Log times are nanoseconds and are compared across workers, so they need a common clock.
 */
#include "SoakCheck.h"

#include "Errors.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zettlix::soak {

namespace {

constexpr qint64 Second = 1'000'000'000;
// How long an announcement may take under load, and how far before the announcement
// before it the commit that justifies one may lie (the check happens before the hand-over).
constexpr qint64 AnnounceGrace = 5 * Second;
constexpr qint64 CheckBeforeAnnouncement = Second;

// The commands that change the watched notes table.
bool changesNotes(const Command& command)
{
    // A command name not listed here counts as a change, so a new read-only command has to be
    // added or its silence is reported as unannounced.
    return command.name != u"purge" && command.name != u"refresh";
}

// A message without its full stop, without the note that a refused save left the typed
// text on the clipboard, and without the database it names, which differs from one user
// to the next.
QString plain(QString message)
{
    // This goes first because the sentence before it ends in a full stop, which only then stands
    // at the end for the loop to strip.
    message.remove(QStringLiteral(" Ihr Text ist in der Zwischenablage."));
    while (message.endsWith(u'.'))
        message.chop(1);
    // The match inside the parentheses is greedy and runs to the last closing one, so nested
    // parentheses in the connection details go too.
    static const QRegularExpression database(QStringLiteral(R"(database "[^"]*" \(.*\))"));
    return message.replace(database, QStringLiteral("database \"Zettlix\""));
}

// A message a user can act on: the row changed, the notes locked, the database gone for a
// moment or read-only, the key taken.
bool clear(const QString& message)
{
    // Whole messages are compared after stripping, so a text compared here with == must not end in
    // a full stop itself.
    const QString m = plain(message);
    return m == DataMessages::recordChanged() || m == DataMessages::locked() ||
           m == u"Dieser Datensatz ist schon vorhanden !" || m == u"Key violation" ||
           m.startsWith(u"The connection to") || m.startsWith(u"Cannot reach") ||
           m.contains(u"read-only for you");
}

// The database may or may not have done what a command asked.
bool uncertain(const Command& command)
{
    // A lost connection may hide a commit whose reply never arrived, so such an error proves
    // neither success nor failure.
    return command.uncertain() ||
           (command.outcome == u"error" && (command.detail.contains(u"The connection to") ||
                                            command.detail.contains(u"Cannot reach")));
}

qint64 endOf(const Command& command, const WorkerLog& log)
{
    // An end of zero means no end was logged; the command may then have run until its worker
    // stopped, which is the latest moment it could have had an effect.
    return command.end ? command.end : log.stopped;
}

struct Note
{
    // Points into the caller's logs, as rows points into the final rows; both lists must stay
    // unchanged while the notes are in use.
    QList<const Command*> history;
    bool created = false;
    bool purged = false;
    // Set by a purge with an uncertain result. It excuses a missing note, but does not make a
    // remaining row count as resurrected.
    bool mayBePurged = false;
    QStringList tokens; // of acknowledged edits
    QList<const FinalRow*> rows;
};

// What was done to a note, in the order it began: for a finding's reader.
QStringList historyOf(const Note& note)
{
    QList<const Command*> commands = note.history;
    std::sort(commands.begin(), commands.end(),
              [](const Command* a, const Command* b) { return a->begin < b->begin; });
    // The time is shown as the last six digits of the milliseconds: 1234567 ms prints as 234567,
    // so it starts over every 1000 seconds.
    QStringList lines;
    for (const Command* c : commands)
        lines << QStringLiteral("    %1 ms  worker %2  %3 %4 -> %5 %6")
                     .arg((c->begin / 1000000) % 1000000)
                     .arg(c->worker)
                     .arg(c->name, c->note,
                          c->outcome.isEmpty() ? QStringLiteral("killed") : c->outcome, c->detail);
    return lines;
}

} // namespace

bool Figures::clean() const
{
    // Errors with a clear message, uncertain commands and twin seconds are normal under faults and
    // do not spoil a run. Recovery time and journal counts are not judged here either.
    return lost == 0 && duplicates == 0 && lostUpdates == 0 && resurrected == 0 && wrongRow == 0 &&
           unannounced == 0 && ownAnnounced == 0 && unclearErrors == 0 && extraOutageBoxes == 0;
}

namespace {

bool tellsOfOutage(const QString& message)
{
    return message.contains(u"The connection to") || message.contains(u"Cannot reach");
}

} // namespace

// The outages argument is the number of outages a worker may have been told of, one box each.
Figures check(const QList<WorkerLog>& logs, const QList<FinalRow>& rows, double seconds,
              int outages)
{
    Figures f;
    // A user hears of an outage once, in a box; later commands say so in the status line.
    for (const WorkerLog& log : logs) {
        int boxes = 0;
        // One command can carry several messages joined by a bar; those ending in the status line
        // mark were not boxes.
        for (const Command& command : log.commands)
            for (const QString& message : command.detail.split(QStringLiteral(" | ")))
                if (tellsOfOutage(message) && !message.endsWith(StatusLineMark))
                    ++boxes;
        f.outageBoxes += boxes;
        // The allowance is per worker: 3 boxes in 2 outages give 1 extra, and a worker that saw
        // fewer does not offset it.
        if (boxes > outages) {
            f.extraOutageBoxes += boxes - outages;
            f.findings << QStringLiteral(
                              "worker %1 saw %2 boxes of a lost connection in %3 outages")
                              .arg(log.worker)
                              .arg(boxes)
                              .arg(outages);
        }
    }
    f.seconds = seconds;
    QMap<QString, Note> notes;
    for (const WorkerLog& log : logs) {
        for (const Command& command : log.commands) {
            ++f.commands;
            Note& note = notes[noteOf(command.note)];
            // Recorded before the outcome is looked at, so a finding's history also shows failed
            // and killed commands.
            note.history << &command;
            // Uncertainty is tested before the other outcomes, and each branch leaves the loop, so
            // a command lands in one count only. An uncertain new or edit leaves no claim on the
            // note, hence its absence later is no loss.
            if (uncertain(command)) {
                ++f.uncertain;
                if (command.name == u"purge")
                    note.mayBePurged = true;
                continue;
            }
            if (command.outcome == u"wrong") {
                ++f.wrongRow;
                f.findings << QStringLiteral("worker %1: %2 of %3 acted on another row: %4")
                                  .arg(log.worker)
                                  .arg(command.name, command.note, command.detail);
                continue;
            }
            if (!command.ok()) {
                ++f.errors;
                // Keyed by the stripped text, so the same refusal seen by different users adds up
                // in one line.
                ++f.errorMessages[plain(command.detail)];
                if (!clear(command.detail)) {
                    ++f.unclearErrors;
                    f.findings << QStringLiteral("worker %1: %2 of %3: unclear error \"%4\"")
                                      .arg(log.worker)
                                      .arg(command.name, command.note, command.detail);
                }
                continue;
            }
            ++f.ok;
            if (command.name == u"new")
                note.created = true;
            else if (command.name == u"purge")
                note.purged = true;
            else if (command.name == u"edit")
                note.tokens << command.detail;
        }
    }
    QHash<QString, QSet<QString>> twins;
    for (const FinalRow& row : rows) {
        // The key is built from subject and sender and must come out equal to the one made from a
        // command's note, or the note looks lost.
        notes[noteOf(idOf(row.subject, row.sender))].rows << &row;
        if (isTwin(row.subject))
            twins[noteOf(row.subject)].insert(row.sender);
    }
    // Adds 1 for a subject stored by two or more senders and 0 for one sender alone.
    for (const QSet<QString>& senders : std::as_const(twins))
        f.twinSeconds += senders.size() > 1;

    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const Note& note = it.value();
        // Only an acknowledged creation can be lost, and a purge that may have happened explains
        // the absence.
        if (note.created && !note.purged && !note.mayBePurged && note.rows.isEmpty()) {
            ++f.lost;
            f.findings << QStringLiteral("%1 was acknowledged and is gone").arg(it.key());
        }
        // Rows from different tables count together, so a note standing in two tables is a
        // duplicate as well.
        if (note.rows.size() > 1) {
            ++f.duplicates;
            QStringList where;
            for (const FinalRow* row : note.rows)
                where << row->table + u' ' + row->subject;
            f.findings << QStringLiteral("%1 stands %2 times: %3")
                              .arg(it.key())
                              .arg(note.rows.size())
                              .arg(where.join(u", "));
            f.findings << historyOf(note);
        }
        if (note.purged && !note.rows.isEmpty()) {
            ++f.resurrected;
            f.findings << QStringLiteral("%1 came back after it was purged").arg(it.key());
            f.findings << historyOf(note);
        }
        // Without a row there is no text to search; a missing note has been dealt with above.
        if (note.rows.isEmpty())
            continue;
        for (const QString& token : note.tokens) {
            // The token must be a whole line: "a1" is not found in a line "a12". The first row
            // alone is read.
            const QStringList lines = note.rows.front()->text.split(u'\n');
            if (!lines.contains(token)) {
                ++f.lostUpdates;
                f.findings << QStringLiteral("%1 lost the acknowledged edit %2; it reads \"%3\"")
                                  .arg(it.key(), token, note.rows.front()->text);
                f.findings << historyOf(note);
            }
        }
    }

    // Every other user's change is announced to each program that was running then, and
    // nothing else is.
    for (const WorkerLog& listener : logs) {
        for (const WorkerLog& writer : logs) {
            if (writer.worker == listener.worker)
                continue;
            for (const Command& command : writer.commands) {
                // Listeners not yet ready when the command began are exempt, as are those that
                // stopped before the grace ran out: a command ending at 57 s asks nothing of a
                // listener stopped at 60 s, since 57 + 5 is 62.
                if (!command.ok() || !changesNotes(command) || command.begin < listener.ready ||
                    command.end + AnnounceGrace > listener.stopped)
                    continue;
                // An announcement may come before the writer's own end, as the commit precedes the
                // logged end of the command.
                const bool heard = std::any_of(
                    listener.announcements.begin(), listener.announcements.end(), [&](qint64 a) {
                        return a >= command.begin && a <= command.end + AnnounceGrace;
                    });
                if (!heard) {
                    ++f.unannounced;
                    f.findings << QStringLiteral("worker %1 never heard of %2 of %3 by worker %4")
                                      .arg(listener.worker)
                                      .arg(command.name, command.note)
                                      .arg(writer.worker);
                }
            }
        }
        // The first announcement has no predecessor, so the listener's start takes its place. The
        // times must be in ascending order for these windows to hold.
        qint64 previous = listener.ready;
        for (qint64 a : listener.announcements) {
            bool justified = false;
            for (const WorkerLog& writer : logs) {
                if (writer.worker == listener.worker)
                    continue;
                // Uncertain commands count here because they may have committed. With
                // announcements at 20 s and 30 s, a foreign command that ended at 19.5 s justifies
                // the second, one that ended at 18.9 s does not.
                for (const Command& command : writer.commands)
                    if (changesNotes(command) && (command.ok() || uncertain(command)) &&
                        command.begin < a &&
                        endOf(command, writer) > previous - CheckBeforeAnnouncement)
                        justified = true;
            }
            if (!justified) {
                ++f.ownAnnounced;
                f.findings << QStringLiteral("worker %1 announced a change nobody else made")
                                  .arg(listener.worker);
            }
            previous = a;
        }
    }
    return f;
}

// Returns the time of the slowest worker, not the average: promoted at 100 s, with first stores
// ending at 101.2 s and 103.5 s, gives 3.5.
double secondsToStoreAgain(const QList<WorkerLog>& logs, qint64 promotedAt, QStringList& findings)
{
    QMap<int, qint64> storedAgain; // worker, end of its first note stored after it
    QSet<int> running;
    for (const WorkerLog& log : logs) {
        // Workers that started after the promotion or stopped before it say nothing about recovery
        // and are left out.
        if (log.ready < promotedAt && log.stopped > promotedAt)
            running.insert(log.worker);
        // Keeps the earliest end after the promotion; the command itself may have begun before it.
        for (const Command& command : log.commands)
            if (command.ok() && changesNotes(command) && command.end > promotedAt &&
                (!storedAgain.contains(log.worker) || command.end < storedAgain[log.worker]))
                storedAgain[log.worker] = command.end;
    }
    qint64 slowest = 0;
    for (int worker : std::as_const(running)) {
        // Such a worker has no time to add, so a result of 0 means instant recovery only if no
        // finding was added.
        if (!storedAgain.contains(worker)) {
            findings << QStringLiteral("worker %1 stored no note after the promotion").arg(worker);
            continue;
        }
        slowest = std::max(slowest, storedAgain[worker] - promotedAt);
    }
    return double(slowest) / double(Second);
}

QString table(const QString& title, const Figures& f)
{
    QString out = title + u'\n';
    // The negative width pads names on the right to 38 characters, which lines up the values.
    const auto line = [&out](const QString& name, const QString& value) {
        out += QStringLiteral("  %1 %2\n").arg(name, -38).arg(value);
    };
    line(QStringLiteral("commands"), QString::number(f.commands));
    line(QStringLiteral("  acknowledged"), QString::number(f.ok));
    line(QStringLiteral("  refused with a clear message"),
         QString::number(f.errors - f.unclearErrors));
    line(QStringLiteral("  cut short by a fault"), QString::number(f.uncertain));
    // Runs under one second are divided by 1, which avoids a zero divisor and inflated rates: 40
    // commands in 0.5 s show as 40.0.
    line(QStringLiteral("acknowledged per second"),
         QString::number(f.ok / std::max(f.seconds, 1.0), 'f', 1));
    // The cut to 60 characters is for display; messages that differ later still get separate
    // lines.
    for (auto it = f.errorMessages.cbegin(); it != f.errorMessages.cend(); ++it)
        line(QStringLiteral("  \"%1\"").arg(it.key().left(60)), QString::number(it.value()));
    line(QStringLiteral("notes lost"), QString::number(f.lost));
    line(QStringLiteral("duplicates"), QString::number(f.duplicates));
    line(QStringLiteral("lost updates"), QString::number(f.lostUpdates));
    line(QStringLiteral("resurrected after a purge"), QString::number(f.resurrected));
    line(QStringLiteral("commands on another row"), QString::number(f.wrongRow));
    line(QStringLiteral("  (one subject, one second, several users:"),
         QString::number(f.twinSeconds) + QStringLiteral(" times)"));
    line(QStringLiteral("foreign changes never announced"), QString::number(f.unannounced));
    line(QStringLiteral("own changes announced"), QString::number(f.ownAnnounced));
    line(QStringLiteral("unclear errors"), QString::number(f.unclearErrors));
    line(QStringLiteral("boxes of a lost connection"), QString::number(f.outageBoxes));
    line(QStringLiteral("  beyond one per outage and worker"), QString::number(f.extraOutageBoxes));
    // A negative value means no failover was measured, and the line is left out.
    if (f.failoverSeconds >= 0)
        line(QStringLiteral("seconds from promotion to all storing"),
             QString::number(f.failoverSeconds, 'f', 2));
    line(QStringLiteral("journal: entries at the end"), QString::number(f.journal.entries));
    line(QStringLiteral("  older than 30 days, of %1 seeded").arg(f.journal.seededOld),
         QString::number(f.journal.oldLeft));
    return out;
}

} // namespace zettlix::soak
