#pragma once

#include "SoakLog.h"

#include <QList>
#include <QMap>
#include <QString>

namespace zettlix::soak {

// A row of the note tables at the end of the run, read past every privacy rule.
struct FinalRow
{
    QString table;
    QString subject;
    QString sender;
    QString text;
};

// What the run did and what went wrong. Every count after "errors" must be zero.
// The journal of changes: entries older than its 30 days, seeded before the run, go with
// the run's writes.
struct JournalFigures
{
    int seededOld = 0;
    int entries = 0;
    int oldLeft = 0;
};

struct Figures
{
    int commands = 0;
    int ok = 0;
    int errors = 0;
    int uncertain = 0;
    double seconds = 0;
    int lost = 0;
    int duplicates = 0;
    int lostUpdates = 0;
    int resurrected = 0;
    int wrongRow = 0;
    // Seconds in which two users or more wrote a note of the same subject.
    int twinSeconds = 0;
    int unannounced = 0;
    int ownAnnounced = 0;
    int unclearErrors = 0;
    // Boxes that told a worker of a lost connection, beyond one per outage.
    int outageBoxes = 0;
    int extraOutageBoxes = 0;
    QMap<QString, int> errorMessages;
    JournalFigures journal;
    // From the standby's promotion until every program stored its next note; below
    // zero without a failover.
    double failoverSeconds = -1;
    QStringList findings; // one line per fault found, for the log

    bool clean() const;
};

// Checks the workers' logs against each other and against the tables at the end.
// outages: how often the server went away during the run.
Figures check(const QList<WorkerLog>& logs, const QList<FinalRow>& rows, double seconds,
              int outages);

// Seconds from a promotion at promotedAt until every worker that ran then had stored a
// note again; a worker that stored none is a finding.
double secondsToStoreAgain(const QList<WorkerLog>& logs, qint64 promotedAt, QStringList& findings);

// The table of figures, as the soak prints it.
QString table(const QString& title, const Figures& figures);

} // namespace zettlix::soak
