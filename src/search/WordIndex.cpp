/*
 * Keeps a word index beside SQLite's trigram table and turns search terms into FTS5 queries
 * against it. Tables come from createTables, or from add for an index that lacks them. takeIn
 * copies rows from the trigram table's texts and collects their words in a vocabulary; fill calls
 * it for the backlog in portions. The column "Worte" in the key table ties it all together: takeIn
 * handles rows at 0 and sets them to 1, takeOut handles rows at 1, and match gives no query while
 * a row is still at 0.
 */
#include "WordIndex.h"

#include "SearchIndex.h"
#include "Session.h"
#include "SqlHelpers.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace zettlix {

using sql::singleValue;

namespace {

// Works on UTF-16 units, and both halves of a surrogate pair lie above 0x80, so a character made
// of two units stays within its word. The test has to agree with FTS5's ascii tokenizer, or the
// vocabulary would hold words that the word table does not.
bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (u >= u'0' && u <= u'9');
}

QSqlQuery prepared(Session& session, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = session.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query;
}

qint64 run(Session& session, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepared(session, sql, values);
    session.exec(query);
    return query.numRowsAffected();
}

// The rows among ids whose words the table holds, or not.
QString rowsWorded(const QString& ids, bool worded)
{
    // The SQL in ids may hold placeholders, and it goes in once, so that the caller's values bind
    // once per statement. The flag is written as a literal, which matches the condition of the
    // partial index.
    return QStringLiteral(R"(SELECT id FROM zettlix_search_keys WHERE "Worte" = %1 AND id IN (%2))")
        .arg(QString::number(worded ? 1 : 0), ids);
}

} // namespace

bool WordIndex::exists(Session& session)
{
    // The engine is asked first, because sqlite_master is a table of SQLite alone.
    return !sql::onPostgres(session) &&
           singleValue(session, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'zettlix_search_words'")) > 0;
}

void WordIndex::createTables(Session& session)
{
    // The order matters: the partial index names the new column, and the trigger names both
    // vocabulary tables. The trigger is needed because an FTS5 table with external content does
    // not follow its content table by itself.
    const QStringList statements{
        // Existing rows are not in the word table yet.
        QStringLiteral(
            R"(ALTER TABLE zettlix_search_keys ADD COLUMN "Worte" INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral(
            R"(CREATE INDEX zettlix_search_keys_unworded ON zettlix_search_keys (id) WHERE "Worte" = 0)"),
        // Which notes hold a word, nothing more: no texts (the trigram table has them), no
        // positions, no sizes.
        QStringLiteral("CREATE VIRTUAL TABLE zettlix_search_words USING fts5(text, content = '', "
                       "tokenize = 'ascii', detail = 'none', columnsize = 0)"),
        QStringLiteral("CREATE TABLE zettlix_search_vocabulary (id INTEGER PRIMARY KEY, word TEXT "
                       "NOT NULL UNIQUE)"),
        QStringLiteral("CREATE VIRTUAL TABLE zettlix_search_vocabulary_grams USING fts5(word, "
                       "content = 'zettlix_search_vocabulary', content_rowid = 'id', "
                       "tokenize = 'trigram')"),
        QStringLiteral(
            "CREATE TRIGGER zettlix_search_vocabulary_insert AFTER INSERT ON "
            "zettlix_search_vocabulary BEGIN INSERT INTO zettlix_search_vocabulary_grams "
            "(rowid, word) VALUES (NEW.id, NEW.word); END"),
    };
    for (const QString& statement : statements)
        session.execSql(statement);
}

bool WordIndex::add(Session& session)
{
    // Asked before a transaction, which a user who may only read cannot begin.
    const auto trigramsAlone = [&] {
        return !sql::onPostgres(session) && SearchIndex::exists(session) && !exists(session);
    };
    if (!trigramsAlone())
        return false;
    Session::Transaction transaction(session);
    // Another program may have added the tables between the first check and the transaction; the
    // ALTER TABLE would then fail on a column that is already there.
    if (!trigramsAlone())
        return false;
    createTables(session);
    transaction.commit();
    return true;
}

qint64 WordIndex::unworded(Session& session)
{
    if (!exists(session))
        return 0;
    return singleValue(
        session, QStringLiteral(R"(SELECT count(*) FROM zettlix_search_keys WHERE "Worte" = 0)"));
}

qint64 WordIndex::fill(Session& session, qint64 count)
{
    if (!exists(session))
        return 0;
    Session::Transaction transaction(session);
    // Finds the id of the last row of this portion. With 250 rows waiting and a count of 100,
    // offset 99 gives the hundredth id; with 40 waiting there is no such row, and the largest
    // qint64 stands in as the bound, so that all 40 come in.
    QSqlQuery last = prepared(
        session,
        QStringLiteral(
            R"(SELECT id FROM zettlix_search_keys WHERE "Worte" = 0 ORDER BY id LIMIT 1 OFFSET ?)"),
        {count - 1});
    session.exec(last);
    const QVariant upTo =
        last.next() ? last.value(0) : QVariant(std::numeric_limits<qint64>::max());
    last.finish();
    // The bound also covers rows that are in already. takeIn leaves those out by their flag, so no
    // more than count rows are taken.
    const qint64 taken =
        takeIn(session, QStringLiteral("SELECT id FROM zettlix_search_keys WHERE id <= ?"), {upTo});
    transaction.commit();
    return taken;
}

// The flag has to be set last: each statement picks its rows by "Worte" = 0 and would find none
// afterwards. Rows already in are skipped, so naming them again does no harm. The writes belong
// together but no transaction is begun here, so the caller needs one, as fill has.
qint64 WordIndex::takeIn(Session& session, const QString& ids, const QVariantList& values)
{
    if (!exists(session))
        return 0;
    const QString rows = rowsWorded(ids, false);
    run(session,
        QStringLiteral("INSERT INTO zettlix_search_words (rowid, text) "
                       "SELECT rowid, text FROM zettlix_search WHERE rowid IN (%1)")
            .arg(rows),
        values);
    QSqlQuery texts = prepared(
        session, QStringLiteral("SELECT text FROM zettlix_search WHERE rowid IN (%1)").arg(rows),
        values);
    texts.setForwardOnly(true);
    session.exec(texts);
    QSet<QString> words;
    while (texts.next())
        for (const QString& word : wordsOf(texts.value(0).toString()))
            words.insert(word);
    texts.finish();
    // A word known from earlier rows is ignored, and an ignored insert fires no trigger, so the
    // vocabulary's trigram table gets each word once.
    QSqlQuery known = session.prepare(
        QStringLiteral("INSERT OR IGNORE INTO zettlix_search_vocabulary (word) VALUES (?)"));
    for (const QString& word : std::as_const(words)) {
        known.bindValue(0, word);
        session.exec(known);
    }
    return run(
        session,
        QStringLiteral(R"(UPDATE zettlix_search_keys SET "Worte" = 1 WHERE id IN (%1))").arg(rows),
        values);
}

// Has to run while zettlix_search still holds the old text, which is read here. Rows at 0 are left
// out, since deleting what was never taken in would damage the FTS5 index. The flag stays at 1, so
// a row that is to return through takeIn needs it back at 0 first.
void WordIndex::takeOut(Session& session, const QString& ids, const QVariantList& values)
{
    if (!exists(session))
        return;
    // A contentless table forgets a row by the very text it took in.
    run(session,
        QStringLiteral("INSERT INTO zettlix_search_words (zettlix_search_words, rowid, text) "
                       "SELECT 'delete', rowid, text FROM zettlix_search WHERE rowid IN (%1)")
            .arg(rowsWorded(ids, true)),
        values);
}

std::optional<QString> WordIndex::match(Session& session, const QStringList& terms)
{
    if (terms.isEmpty() || !std::all_of(terms.begin(), terms.end(),
                                        [](const QString& term) { return withinWord(term); }))
        return std::nullopt;
    // A single row not taken in yet would be missing from the answer, so the whole query is given
    // up and not just a part of it.
    if (!exists(session) ||
        singleValue(session, QStringLiteral(R"(SELECT EXISTS (SELECT 1 FROM zettlix_search_keys
                                                WHERE "Worte" = 0))")) != 0)
        return std::nullopt;
    // One row beyond the limit is enough to tell that a term has too many words: 64 rows still
    // make a query, a 65th ends the attempt without reading the rest.
    QSqlQuery words =
        session.prepare(QStringLiteral("SELECT word FROM zettlix_search_vocabulary_grams WHERE "
                                       "zettlix_search_vocabulary_grams MATCH ? LIMIT %1")
                            .arg(MostWords + 1));
    QStringList all;
    for (const QString& term : terms) {
        words.bindValue(0, sql::ftsPhrase(term));
        words.setForwardOnly(true);
        session.exec(words);
        QStringList any;
        while (words.next())
            any << sql::ftsPhrase(words.value(0).toString());
        words.finish();
        if (any.size() > MostWords)
            return std::nullopt;
        // An empty phrase: no note holds the term.
        if (any.isEmpty())
            any << QStringLiteral(R"("")");
        // FTS5 binds AND tighter than OR, hence the brackets. If "kas" lies in kase and kaskade,
        // and "brot" in brot alone, the query reads (kase OR kaskade) AND (brot), with each word
        // as a phrase.
        all << u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }
    return all.join(QStringLiteral(" AND "));
}

// Repeats are dropped by their spelling in the text before a string is made for them, and once
// more after lowering. "Anna, anna 12" passes the first check with three words, becomes anna,
// anna, 12, and ends as anna, 12.
QStringList WordIndex::wordsOf(QStringView text)
{
    QSet<QStringView> seen;
    QStringList words;
    bool lowered = false;
    for (qsizetype at = 0; at < text.size();) {
        if (!isWordCharacter(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && isWordCharacter(text[end]))
            ++end;
        const QStringView word = text.sliced(at, end - at);
        if (!seen.contains(word)) {
            seen.insert(word);
            // As the tokenizer takes it: ASCII in lower case.
            QString taken = word.toString();
            for (QChar& c : taken)
                if (c.unicode() >= u'A' && c.unicode() <= u'Z') {
                    c = QChar(c.unicode() + (u'a' - u'A'));
                    lowered = true;
                }
            words << taken;
        }
        at = end;
    }
    // Folded texts are in lower case already; a text that is not may hold a word twice.
    if (lowered)
        words.removeDuplicates();
    return words;
}

bool WordIndex::withinWord(QStringView term)
{
    // The empty term is ruled out separately, as all_of is true for an empty range. A term with a
    // space or hyphen may reach across two words, which the vocabulary cannot show.
    return !term.isEmpty() && std::all_of(term.begin(), term.end(), &isWordCharacter);
}

} // namespace zettlix
