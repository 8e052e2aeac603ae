#include "SearchIndex.h"

#include "IndexBacklog.h"
#include "Session.h"
#include "SqlHelpers.h"
#include "TextFold.h"
#include "WordIndex.h"

#include <QSqlQuery>
#include <QStringList>

namespace zettlix {

using sql::onPostgres;
using sql::singleValue;

namespace {

// Subject, sender and text, each on a line of its own, so that no term runs from one
// into the next.
QString textOf(const QString& row)
{
    return QStringLiteral(
               R"(%1."Betref" || char(10) || %1."Absender" || char(10) || coalesce(%1."Notiz", ''))")
        .arg(row);
}

// Notes written since the trigram table last took them in, by key: a write only queues
// its note's key, which costs it little; the trigram table takes the note in later
// (IndexBacklog), and a search meanwhile reads the queued notes themselves.
// Without a number of its own: one tree to write into, not two, and a write costs the
// pages it changes.
QString queueTable()
{
    return QStringLiteral(R"(CREATE TABLE zettlix_search_queue (
    "Zeitmarke" TEXT NOT NULL, "Absender" TEXT NOT NULL, "Betref" TEXT NOT NULL,
    PRIMARY KEY ("Zeitmarke", "Absender", "Betref")) WITHOUT ROWID)");
}

QStringList queueTriggers()
{
    const auto queue = [](const QString& row) {
        return QStringLiteral(
                   R"(INSERT OR IGNORE INTO zettlix_search_queue ("Zeitmarke", "Absender", "Betref")
               VALUES (%1."Zeitmarke", %1."Absender", %1."Betref");)")
            .arg(row);
    };
    // A row that INSERT OR REPLACE took away fired no trigger: it had the new row's key,
    // which is queued.
    return {
        QStringLiteral("CREATE TRIGGER notiz_search_insert AFTER INSERT ON notiz BEGIN %1 END")
            .arg(queue(QStringLiteral("NEW"))),
        QStringLiteral("CREATE TRIGGER notiz_search_delete AFTER DELETE ON notiz BEGIN %1 END")
            .arg(queue(QStringLiteral("OLD"))),
        QStringLiteral("CREATE TRIGGER notiz_search_update AFTER UPDATE ON notiz BEGIN %1 %2 END")
            .arg(queue(QStringLiteral("OLD")), queue(QStringLiteral("NEW"))),
    };
}

} // namespace

// The German letters go by replace() in one another; a text with other accented letters
// after that goes through the database's own table of letters, one replace() after
// another, for the letters it holds: nested, so many would overflow SQLite's parser, and
// passing the whole table costs every note its time.
QString SearchIndex::indexedTextSql(const QString& row)
{
    return QStringLiteral(
               "lower((SELECT CASE WHEN g GLOB '*[%1-%2]*' THEN "
               "(WITH RECURSIVE f(k, t) AS (SELECT 0, g UNION ALL "
               "SELECT m.id, replace(f.t, m.letter, m.becomes) FROM f "
               "JOIN zettlix_search_fold m ON m.id = (SELECT min(id) FROM zettlix_search_fold "
               "WHERE id > f.k AND instr(f.t, letter) > 0)) "
               "SELECT t FROM f ORDER BY k DESC LIMIT 1) "
               "ELSE g END FROM (SELECT %3 AS g)))")
        .arg(QChar(TextFold::tableFirst()), QChar(TextFold::tableLast()),
             TextFold::germanSql(textOf(row)));
}

QString SearchIndex::sameKeySql(const QString& one, const QString& other)
{
    return QStringLiteral(
               R"(%1."Zeitmarke" = %2."Zeitmarke" AND %1."Absender" = %2."Absender" AND %1."Betref" = %2."Betref")")
        .arg(one, other);
}

QString SearchIndex::foldedSql(Session& session, const QString& row)
{
    if (!onPostgres(session))
        return TextFold::germanSqliteSql(textOf(row));
    // Folded as the server's index folds; a server set up by an older zettlix-pg-setup
    // has no such function, and its notes are read with the German letters folded.
    if (exists(session))
        return QStringLiteral(
                   R"(public.zettlix_search_text(%1."Betref", %1."Absender", %1."Notiz"))")
            .arg(row);
    return TextFold::germanSqliteSql(
        QStringLiteral(
            R"(%1."Betref" || chr(10) || %1."Absender" || chr(10) || coalesce(%1."Notiz", ''))")
            .arg(row));
}

bool SearchIndex::exists(Session& session)
{
    if (onPostgres(session))
        return singleValue(
                   session,
                   QStringLiteral(
                       "SELECT CAST(pg_catalog.to_regprocedure('public.zettlix_search(text, "
                       "integer)') "
                       "IS NOT NULL AS integer)")) == 1;
    return singleValue(session, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'zettlix_search'")) > 0;
}

bool SearchIndex::queues(Session& session)
{
    if (onPostgres(session))
        return singleValue(session, QStringLiteral("SELECT CAST(pg_catalog.to_regprocedure("
                                                   "'public.zettlix_search_catch_up(integer)') "
                                                   "IS NOT NULL AS integer)")) == 1;
    return singleValue(session, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'zettlix_search_queue'")) > 0;
}

bool SearchIndex::create(Session& session,
                         const std::function<bool(qint64 done, qint64 total)>& progress)
{
    if (onPostgres(session))
        return false;
    {
        Session::Transaction transaction(session);
        // Another program may have made it meanwhile.
        if (exists(session))
            return false;
        session.execSql(QStringLiteral("CREATE TABLE zettlix_search_fold (id INTEGER PRIMARY KEY, "
                                       "letter TEXT NOT NULL, becomes TEXT NOT NULL)"));
        QSqlQuery letter = session.prepare(
            QStringLiteral("INSERT INTO zettlix_search_fold (letter, becomes) VALUES (?, ?)"));
        for (const QString& pair : TextFold::table()) {
            letter.bindValue(0, pair.left(1));
            letter.bindValue(1, pair.mid(1));
            session.exec(letter);
        }
        const QStringList statements{
            // AUTOINCREMENT: a number once given is never given again, whatever went wrong.
            // The trigram table's rows are those of this table of the notes' keys, whose
            // numbers stay what they are whatever becomes of the notes' own (VACUUM numbers
            // those anew).
            QStringLiteral(
                R"(CREATE TABLE zettlix_search_keys (id INTEGER PRIMARY KEY AUTOINCREMENT,
            "Zeitmarke" TEXT NOT NULL, "Absender" TEXT NOT NULL, "Betref" TEXT NOT NULL,
            "Privat" INTEGER NOT NULL, UNIQUE ("Zeitmarke", "Absender", "Betref")))"),
            QStringLiteral(
                "CREATE VIRTUAL TABLE zettlix_search USING fts5(text, tokenize = 'trigram')"),
            queueTable(),
            QStringLiteral(R"(INSERT INTO zettlix_search_queue ("Zeitmarke", "Absender", "Betref")
            SELECT "Zeitmarke", "Absender", "Betref" FROM notiz)"),
        };
        for (const QString& statement : statements)
            session.execSql(statement);
        WordIndex::createTables(session);
        for (const QString& trigger : queueTriggers())
            session.execSql(trigger);
        transaction.commit();
    }
    // The notes there are indexed as any written later: batch by batch, each committed,
    // so that a stop keeps what was done and the next start goes on from there.
    IndexBacklog::catchUp(session, progress);
    return true;
}

qint64 SearchIndex::lastRow(Session& session)
{
    if (onPostgres(session) || !exists(session))
        return 0;
    return singleValue(session, QStringLiteral("SELECT max(id) FROM zettlix_search_keys"));
}

bool SearchIndex::makeQueue(Session& session)
{
    // Asked before a transaction, which a user who may only read cannot begin.
    if (onPostgres(session) || !exists(session) || queues(session))
        return false;
    Session::Transaction transaction(session);
    if (queues(session))
        return false;
    // The trigram table of an older Zettlix is up to date: only the triggers change.
    session.execSql(queueTable());
    for (const QString& trigger :
         {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")})
        session.execSql(QStringLiteral("DROP TRIGGER IF EXISTS notiz_search_%1").arg(trigger));
    for (const QString& trigger : queueTriggers())
        session.execSql(trigger);
    transaction.commit();
    return true;
}

} // namespace zettlix
