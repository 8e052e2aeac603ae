#include "SearchIndex.h"

#include "Session.h"
#include "SqlHelpers.h"
#include "TextFold.h"

#include <QSqlQuery>
#include <QStringList>

namespace zettlix {

using sql::onPostgres;
using sql::singleValue;

namespace {

// Subject, sender and text, each on a line of its own, so that no term runs from one
// into the next.
QString searchedText(const QString& row)
{
    return QStringLiteral(
               R"(%1."Betref" || char(10) || %1."Absender" || char(10) || coalesce(%1."Notiz", ''))")
        .arg(row);
}

// The text folded as TextFold folds it. The German letters go by replace() in one
// another; a text with other accented letters after that goes through the database's own
// table of letters, one replace() after another, for the letters it holds: nested, so many
// would overflow SQLite's parser, and passing the whole table costs every note its time.
QString indexedFold(const QString& expression)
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
             TextFold::germanSql(expression));
}

QString sameKey(const QString& keys, const QString& row)
{
    return QStringLiteral(
               R"(%1."Zeitmarke" = %2."Zeitmarke" AND %1."Absender" = %2."Absender" AND %1."Betref" = %2."Betref")")
        .arg(keys, row);
}

} // namespace

QString SearchIndex::foldedSql(Session& session, const QString& row)
{
    if (!onPostgres(session))
        return TextFold::germanSqliteSql(searchedText(row));
    // The folded text the server keeps beside each note; a server set up by an older
    // zettlix-pg-setup has none, and its notes are read with the German letters folded.
    if (exists(session))
        return QStringLiteral("%1.zettlix_folded").arg(row);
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

bool SearchIndex::create(Session& session,
                         const std::function<bool(qint64 done, qint64 total)>& progress)
{
    if (onPostgres(session))
        return false;
    Session::Transaction transaction(session);
    // Another program may have made it meanwhile.
    if (exists(session))
        return false;
    // The trigram table's rows are those of a table of the notes' keys, whose numbers stay
    // what they are whatever becomes of the notes' own (VACUUM numbers those anew).
    const QString deleteOld =
        QStringLiteral(
            R"(DELETE FROM zettlix_search WHERE rowid IN (SELECT id FROM zettlix_search_keys k WHERE %1);
           DELETE FROM zettlix_search_keys WHERE id IN (SELECT id FROM zettlix_search_keys k WHERE %1);)")
            .arg(sameKey(QStringLiteral("k"), QStringLiteral("OLD")));
    // A row that INSERT OR REPLACE took away fired no trigger: its key's entry goes first.
    const QString insertNew =
        QStringLiteral(
            R"(DELETE FROM zettlix_search WHERE rowid IN (SELECT id FROM zettlix_search_keys k WHERE %2);
           DELETE FROM zettlix_search_keys WHERE id IN (SELECT id FROM zettlix_search_keys k WHERE %2);
           INSERT INTO zettlix_search_keys ("Zeitmarke", "Absender", "Betref", "Privat")
               VALUES (NEW."Zeitmarke", NEW."Absender", NEW."Betref", NEW."Privat");
           INSERT INTO zettlix_search (rowid, text)
               VALUES (last_insert_rowid(), %1);)")
            .arg(indexedFold(searchedText(QStringLiteral("NEW"))),
                 sameKey(QStringLiteral("k"), QStringLiteral("NEW")));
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
        QStringLiteral(R"(CREATE TABLE zettlix_search_keys (id INTEGER PRIMARY KEY AUTOINCREMENT,
            "Zeitmarke" TEXT NOT NULL, "Absender" TEXT NOT NULL, "Betref" TEXT NOT NULL,
            "Privat" INTEGER NOT NULL, UNIQUE ("Zeitmarke", "Absender", "Betref")))"),
        QStringLiteral(
            "CREATE VIRTUAL TABLE zettlix_search USING fts5(text, tokenize = 'trigram')"),
        QStringLiteral("CREATE TRIGGER notiz_search_insert AFTER INSERT ON notiz BEGIN %1 END")
            .arg(insertNew),
        QStringLiteral("CREATE TRIGGER notiz_search_delete AFTER DELETE ON notiz BEGIN %1 END")
            .arg(deleteOld),
        QStringLiteral("CREATE TRIGGER notiz_search_update AFTER UPDATE ON notiz BEGIN %1 %2 END")
            .arg(deleteOld, insertNew),
        QStringLiteral(
            R"(INSERT INTO zettlix_search_keys ("Zeitmarke", "Absender", "Betref", "Privat")
            SELECT "Zeitmarke", "Absender", "Betref", "Privat" FROM notiz ORDER BY rowid)"),
    };
    for (const QString& statement : statements)
        session.execSql(statement);
    const qint64 total =
        singleValue(session, QStringLiteral("SELECT count(*) FROM zettlix_search_keys"));
    QSqlQuery fill = session.prepare(QStringLiteral(R"(INSERT INTO zettlix_search (rowid, text)
            SELECT k.id, %1 FROM zettlix_search_keys k JOIN notiz n ON %2
            WHERE k.id > ? AND k.id <= ?)")
                                         .arg(indexedFold(searchedText(QStringLiteral("n"))),
                                              sameKey(QStringLiteral("k"), QStringLiteral("n"))));
    for (qint64 done = 0; done < total; done += Batch) {
        if (progress && !progress(done, total))
            return false;
        fill.bindValue(0, done);
        fill.bindValue(1, done + Batch);
        session.exec(fill);
    }
    if (progress && !progress(total, total))
        return false;
    transaction.commit();
    return true;
}

} // namespace zettlix
