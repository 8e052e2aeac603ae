#include "IndexBacklog.h"

#include "SearchIndex.h"
#include "Session.h"
#include "SqlHelpers.h"
#include "WordIndex.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace zettlix {

namespace {

// The first count notes queued, in one transaction: what the trigram table held of each
// goes, and what the note is now comes in (nothing, where it was deleted). Returns how
// many were taken in.
qint64 takeIn(Session& session, qint64 count)
{
    Session::Transaction transaction(session);
    const QString key = QStringLiteral(R"(q."Zeitmarke", q."Absender", q."Betref")");
    // The queue in the order of its keys, up to the last of this batch's.
    QSqlQuery batch = session.prepare(
        QStringLiteral("SELECT %1 FROM zettlix_search_queue q ORDER BY %1 LIMIT 1 OFFSET ?")
            .arg(key));
    batch.addBindValue(count - 1);
    session.exec(batch);
    QVariantList last;
    if (batch.next())
        last = {batch.value(0), batch.value(1), batch.value(2)};
    batch.finish();
    const QString inBatch =
        last.isEmpty() ? QStringLiteral("TRUE") : QStringLiteral("(%1) <= (?, ?, ?)").arg(key);
    const QString keysInBatch = QString(inBatch).replace(QStringLiteral("q."), QString());

    // CROSS JOIN: the queue leads, whatever SQLite guesses of the tables' sizes; else it
    // may read the notes in the range of the batch's keys, which is all of them.
    const QString indexedBefore =
        QStringLiteral("SELECT k.id FROM zettlix_search_queue q CROSS JOIN zettlix_search_keys k "
                       "ON %1 WHERE %2")
            .arg(SearchIndex::sameKeySql(QStringLiteral("k"), QStringLiteral("q")), inBatch);
    const QString notesNow =
        QStringLiteral("zettlix_search_queue q CROSS JOIN notiz n ON %1")
            .arg(SearchIndex::sameKeySql(QStringLiteral("n"), QStringLiteral("q")));
    WordIndex::takeOut(session, indexedBefore, last);
    const QStringList statements{
        QStringLiteral("DELETE FROM zettlix_search WHERE rowid IN (%1)").arg(indexedBefore),
        QStringLiteral("DELETE FROM zettlix_search_keys WHERE id IN (%1)").arg(indexedBefore),
        // A note without a privacy of its own is shown to its sender alone, as the tree does.
        QStringLiteral(
            R"(INSERT INTO zettlix_search_keys ("Zeitmarke", "Absender", "Betref", "Privat")
            SELECT n."Zeitmarke", n."Absender", n."Betref", coalesce(n."Privat", TRUE)
            FROM %1 WHERE %2)")
            .arg(notesNow, inBatch),
        QStringLiteral(R"(INSERT INTO zettlix_search (rowid, text) SELECT k.id, %1
            FROM %2 CROSS JOIN zettlix_search_keys k ON %3 WHERE %4)")
            .arg(SearchIndex::indexedTextSql(QStringLiteral("n")), notesNow,
                 SearchIndex::sameKeySql(QStringLiteral("k"), QStringLiteral("q")), inBatch),
    };
    for (const QString& statement : statements) {
        QSqlQuery query = session.prepare(statement);
        for (const QVariant& value : last)
            query.addBindValue(value);
        session.exec(query);
    }
    // The same question now names the rows just made.
    WordIndex::takeIn(session, indexedBefore, last);
    QSqlQuery dequeue = session.prepare(
        QStringLiteral("DELETE FROM zettlix_search_queue WHERE %1").arg(keysInBatch));
    for (const QVariant& value : last)
        dequeue.addBindValue(value);
    session.exec(dequeue);
    const qint64 taken = dequeue.numRowsAffected();
    transaction.commit();
    return taken;
}

// On the server, whose function takes the notes in as their owner: a member may not read
// the queue, nor the others' private notes.
qint64 takeInOnServer(Session& session, qint64 count)
{
    QSqlQuery query = session.prepare(QStringLiteral("SELECT public.zettlix_search_catch_up(?)"));
    query.addBindValue(int(count));
    session.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

qint64 IndexBacklog::queued(Session& session)
{
    if (!SearchIndex::queues(session))
        return 0;
    if (sql::onPostgres(session))
        return sql::singleValue(session, QStringLiteral("SELECT public.zettlix_search_backlog()"));
    return sql::singleValue(session, QStringLiteral("SELECT count(*) FROM zettlix_search_queue"));
}

qint64 IndexBacklog::size(Session& session)
{
    return queued(session) + WordIndex::unworded(session);
}

qint64 IndexBacklog::catchUp(Session& session,
                             const std::function<bool(qint64 done, qint64 total)>& progress,
                             std::optional<qint64> most)
{
    const qint64 total = std::min(size(session), most.value_or(std::numeric_limits<qint64>::max()));
    const bool onServer = sql::onPostgres(session);
    qint64 done = 0;
    while (done < total) {
        if (progress && !progress(done, total))
            return done;
        const qint64 count = std::min<qint64>(onServer ? ServerBatch : Batch, total - done);
        // The notes written first; then the rows that lack their words.
        qint64 taken = 0;
        if (onServer)
            taken = takeInOnServer(session, count);
        else if (queued(session) > 0)
            taken = takeIn(session, count);
        if (taken == 0)
            taken = WordIndex::fill(session, count);
        // Another program took the rest in meanwhile.
        if (taken == 0)
            break;
        done += taken;
    }
    if (progress)
        progress(total, total);
    return done;
}

} // namespace zettlix
