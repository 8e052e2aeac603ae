#pragma once

#include <QString>

#include <functional>

namespace zettlix {

class Session;

// The notes' full-text index. On SQLite a trigram table of the folded texts, which the
// database's own triggers keep up to date whatever program writes the notes; on
// PostgreSQL a trigram index of the public notes that zettlix-pg-setup lays, searched by
// a function that keeps to what the user may see. Without it a search reads every note.
class SearchIndex
{
public:
    // Whether the database holds it.
    static bool exists(Session& session);
    // Makes it where the program may (an SQLite file it can write) and fills it with the
    // notes there, telling progress(done, total) as it goes; progress may stop it (false),
    // which leaves no index. False where it was not made.
    static bool create(Session& session,
                       const std::function<bool(qint64 done, qint64 total)>& progress = {});

    // Notes filled into the index at a time, between two reports of progress.
    static constexpr int Batch = 2000;

    // The searched text of a note: subject, sender and text, each on a line of its own,
    // so that no term runs from one into the next; folded as the index folds it, or
    // roughly (the German letters alone) where the database has none.
    static QString foldedSql(Session& session, const QString& row);
};

} // namespace zettlix
