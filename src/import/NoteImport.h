#pragma once

#include "OldNotesTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zettlix {

class Session;

// What the import did with one table.
struct TableReport
{
    QString file;
    int read = 0;
    int imported = 0; // or would import, in a dry run
    int present = 0;  // skipped: a note of that key, a bin row of those values, is there
    int cut = 0;      // a sender or subject longer than its field, cut to size
    QList<RefusedRow> refused;
};

// Brings the old program's shared tables (notiz.db and no_loe.db with their memo files)
// from a folder into the database of a session, through the note store. Every row is read
// and checked before anything is written; each table then goes in in one transaction, so
// that running programs see one change per table. A note whose key is there already, and
// a bin row equal in all five values to one that is there, is skipped: a second run
// imports nothing.
class NoteImport
{
public:
    struct Options
    {
        bool dryRun = false;    // read and report, write nothing
        bool keepGoing = false; // import the rest when rows are refused
    };
    // Called every 1,000 rows and at each table's end: the file, rows done, rows in all.
    using Progress = std::function<void(const QString& file, int done, int total)>;

    NoteImport(Session& session, QString folder, Options options);

    // Throws ImportError for input it cannot use and EDatabaseError when the database
    // refuses; in both cases nothing is written that was not committed before (a table
    // already written stays). Refused rows without keepGoing write nothing, and written()
    // says so.
    void run(const Progress& progress = {});

    const TableReport& notes() const { return m_notes; }
    const TableReport& bin() const { return m_bin; }
    bool written() const { return m_written; }
    // The tables committed so far: after a failure, what a second run need not bring.
    const QStringList& committed() const { return m_committed; }

private:
    void check(OldNotesTable& table, TableReport& report, bool isBin, const Progress& progress);
    void write(OldNotesTable& table, TableReport& report, bool isBin, const Progress& progress);

    Session& m_session;
    QString m_folder;
    Options m_options;
    TableReport m_notes;
    TableReport m_bin;
    bool m_written = false;
    QStringList m_committed;
};

} // namespace zettlix
