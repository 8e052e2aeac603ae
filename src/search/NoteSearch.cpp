#include "NoteSearch.h"

#include "IndexBacklog.h"
#include "NoteKey.h"
#include "SearchIndex.h"
#include "SearchTerms.h"
#include "Session.h"
#include "SqlHelpers.h"
#include "TextFold.h"
#include "TopicRows.h"
#include "WordIndex.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace zettlix {

using sql::onPostgres;

namespace {

// Terms travel to the server's search function as one text, parted by a sign that
// cannot be typed.
constexpr char16_t TermSeparator = u'\x1f';

// A term as the pattern of LIKE ... ESCAPE '!': found anywhere. Not the backslash, which
// a server with standard_conforming_strings off reads as an escape in the literal.
QString likePattern(const QString& term)
{
    QString escaped = term;
    escaped.replace(u'!', QStringLiteral("!!"))
        .replace(u'%', QStringLiteral("!%"))
        .replace(u'_', QStringLiteral("!_"));
    return u'%' + escaped + u'%';
}

std::vector<quint64> keysOf(Session& session, QSqlQuery& query)
{
    query.setForwardOnly(true);
    session.exec(query);
    std::vector<quint64> keys;
    while (query.next())
        keys.push_back(NoteKey::of(TopicRows::secondsOf(query.value(0)), query.value(1).toString(),
                                   query.value(2).toString()));
    // Done with it: a statement left open would keep the database as it was read now.
    query.finish();
    return keys;
}

const QString Visible = QStringLiteral(R"((n."Privat" = FALSE OR n."Absender" = ?))");

} // namespace

bool NoteSearch::indexable(const QString& term)
{
    qsizetype characters = 0;
    for (qsizetype at = 0; at < term.size() && characters < IndexedLength; ++at)
        if (!term[at].isLowSurrogate())
            ++characters;
    return characters >= IndexedLength;
}

std::vector<quint64> NoteSearch::find(Session& session, const SearchTerms& terms,
                                      const QString& user, std::optional<int> most,
                                      const IndexPart& part)
{
    if (terms.isEmpty())
        return {};
    const bool hasIndex = SearchIndex::exists(session);
    // Only SQLite's trigram table comes in parts; any other search is the first part's.
    const bool byRows = hasIndex && !onPostgres(session) &&
                        std::any_of(terms.terms().begin(), terms.terms().end(), &indexable);
    if (!byRows && !part.queued)
        return {};
    if (!hasIndex)
        return scan(session, terms, user, most);
    if (onPostgres(session)) {
        // The server's function keeps to what this user may see, whoever calls it.
        QSqlQuery query = session.prepare(QStringLiteral(
            R"(SELECT "Zeitmarke", "Absender", "Betref" FROM public.zettlix_search(?, ?))"));
        query.addBindValue(terms.terms().join(QChar(TermSeparator)));
        query.addBindValue(most ? QVariant(*most) : QVariant(QMetaType::fromType<int>()));
        return keysOf(session, query);
    }
    QStringList indexed;
    QStringList shortTerms;
    for (const QString& term : terms.terms())
        (indexable(term) ? indexed : shortTerms) << term;
    if (indexed.isEmpty())
        return scan(session, terms, user, most);
    // Only while some are queued: the index alone is the faster question.
    const bool queues = IndexBacklog::queued(session) > 0;
    const bool readsQueue = queues && part.queued;
    // By words where every term lies inside one, else by trigrams.
    const std::optional<QString> words = WordIndex::match(session, indexed);
    const QString table =
        words ? QStringLiteral("zettlix_search_words") : QStringLiteral("zettlix_search");
    QString sql = QStringLiteral(R"(SELECT k."Zeitmarke", k."Absender", k."Betref"
FROM %1 s JOIN zettlix_search_keys k ON k.id = s.rowid
WHERE %1 MATCH ? AND (k."Privat" = FALSE OR k."Absender" = ?))")
                      .arg(table);
    if (part.first != IndexPart().first || part.last != IndexPart().last)
        sql += QStringLiteral(" AND s.rowid BETWEEN %1 AND %2").arg(part.first).arg(part.last);
    const QString text =
        words ? QStringLiteral("(SELECT t.text FROM zettlix_search t WHERE t.rowid = s.rowid)")
              : QStringLiteral("s.text");
    for (qsizetype i = 0; i < shortTerms.size(); ++i)
        sql += QStringLiteral(" AND instr(%1, ?)").arg(text);
    if (queues) {
        // Notes written since the table took them in are read as they are now, folded as
        // the table would hold them; what it holds of them is of before.
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM zettlix_search_queue q WHERE %1)")
                   .arg(SearchIndex::sameKeySql(QStringLiteral("q"), QStringLiteral("k")));
    }
    if (readsQueue) {
        sql += QStringLiteral(R"( UNION ALL SELECT n."Zeitmarke", n."Absender", n."Betref"
FROM zettlix_search_queue q CROSS JOIN notiz n ON %1 WHERE %2)")
                   .arg(SearchIndex::sameKeySql(QStringLiteral("n"), QStringLiteral("q")), Visible);
        for (qsizetype i = 0; i < terms.terms().size(); ++i)
            sql += QStringLiteral(" AND instr(%1, ?)")
                       .arg(SearchIndex::indexedTextSql(QStringLiteral("n")));
    }
    if (most)
        sql += QStringLiteral(" LIMIT %1").arg(*most);
    QSqlQuery query = session.prepare(sql);
    QStringList phrases;
    for (const QString& term : indexed)
        phrases << sql::ftsPhrase(term);
    query.addBindValue(words.value_or(phrases.join(QStringLiteral(" AND "))));
    query.addBindValue(user);
    for (const QString& term : shortTerms)
        query.addBindValue(term);
    if (readsQueue) {
        query.addBindValue(user);
        for (const QString& term : terms.terms())
            query.addBindValue(term);
    }
    return keysOf(session, query);
}

std::vector<quint64> NoteSearch::scan(Session& session, const SearchTerms& terms,
                                      const QString& user, std::optional<int> most)
{
    if (terms.isEmpty())
        return {};
    const QString folded = SearchIndex::foldedSql(session, QStringLiteral("n"));
    QString sql =
        QStringLiteral(R"(SELECT n."Zeitmarke", n."Absender", n."Betref" FROM notiz n WHERE %1)")
            .arg(Visible);
    for (qsizetype i = 0; i < terms.terms().size(); ++i)
        sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '!'").arg(folded);
    if (most)
        sql += QStringLiteral(" LIMIT %1").arg(*most);
    QSqlQuery query = session.prepare(sql);
    query.addBindValue(user);
    for (const QString& term : terms.terms())
        query.addBindValue(likePattern(term));
    return keysOf(session, query);
}

} // namespace zettlix
