#pragma once

#include <QString>

#include <functional>

namespace zettlix {

class Session;

// The notes' full-text index, kept by the database's own triggers whatever program writes
// the notes: they queue each note written, which the index takes in later (IndexBacklog)
// and a search meanwhile reads. On SQLite a trigram table of the folded texts and a table
// of their words (WordIndex); on PostgreSQL the tables and indexes zettlix-pg-setup lays,
// searched and filled by functions that keep to what the user may see. Without it a
// search reads every note.
class SearchIndex
{
public:
    // Whether the database holds it.
    static bool exists(Session& session);
    // Makes it where the program may (an SQLite file it can write) and fills it with the
    // notes there, telling progress(done, total) as it goes; progress may stop filling
    // (false), which leaves the rest queued. False where it was not made.
    static bool create(Session& session,
                       const std::function<bool(qint64 done, qint64 total)>& progress = {});
    // Whether its triggers queue the notes written (an older Zettlix's index took each
    // note in as it was written, a server set up by an older zettlix-pg-setup too).
    static bool queues(Session& session);
    // Makes an older Zettlix's index queue the notes written. False where there was none to
    // change.
    static bool makeQueue(Session& session);
    // On SQLite, the highest number of a note's row in the trigram table; 0 without one.
    static qint64 lastRow(Session& session);

    // The searched text of a note: subject, sender and text, each on a line of its own,
    // so that no term runs from one into the next; folded as the index folds it, or
    // roughly (the German letters alone) where the database has none.
    static QString foldedSql(Session& session, const QString& row);
    // On SQLite, the searched text of a note exactly as the trigram table holds it.
    static QString indexedTextSql(const QString& row);
    // Whether two rows name the same note (its three key columns).
    static QString sameKeySql(const QString& one, const QString& other);
};

} // namespace zettlix
