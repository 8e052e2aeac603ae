#include "TopicSource.h"

#include "Engine.h"
#include "NotizDataModule.h"
#include "Session.h"

#include <QSqlQuery>

#include <algorithm>

namespace zettlix {

namespace {

// The journal lets a tree be brought up to date for a week; after that, and certainly
// before its entries are pruned, it is read anew.
constexpr qint64 MaxAgeMs = 7LL * 24 * 60 * 60 * 1000;

// Whom the tree shows a note to, as the topics query says it: public notes, and the
// user's own private ones.
QString visibleTo(const QString& note)
{
    return QStringLiteral(
               R"(((%1."Absender" = ? AND %1."Privat" <> FALSE) OR %1."Privat" = FALSE))")
        .arg(note);
}

// A group holds the rows of one stored value of "Privat" only where that is false or
// true; another program may have written 2 or "x", which sort apart.
bool plainPrivat(const QVariant& stored)
{
    if (stored.metaType().id() == QMetaType::Bool)
        return true;
    bool number = false;
    const qlonglong value = stored.toLongLong(&number);
    return stored.metaType().id() != QMetaType::QString && number && (value == 0 || value == 1);
}

TopicRows::Group groupOf(const QVariant& privat)
{
    return privat.toBool() ? TopicRows::Privat : TopicRows::Offentlich;
}

qint64 settledId(Session& session)
{
    QSqlQuery query = session.prepare(session.engine().settledJournalSql());
    session.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

void TopicSource::readAll(TNotizDataModule& module, const QString& user, TopicRows& rows)
{
    Session& session = module.session();
    rows.clear();
    m_from = -1;
    Session::ReadSnapshot snapshot(session);
    const qint64 from = settledId(session);
    QSqlQuery query = session.prepare(module.TopicsQuery.sql());
    query.setForwardOnly(true);
    query.addBindValue(user);
    session.exec(query);
    bool plain = true;
    while (query.next()) {
        const QVariant privat = query.value(3);
        const qint64 zeitmarke = TopicRows::secondsOf(query.value(0));
        plain = plain && zeitmarke != TopicRows::NoTime && plainPrivat(privat);
        rows.append(groupOf(privat), zeitmarke, query.value(1).toString(),
                    query.value(2).toString());
    }
    // Rows of odd forms are not found again by their time, or not placed exactly.
    if (!plain)
        return;
    m_user = user;
    m_from = from;
    m_readAt.start();
}

std::optional<std::vector<qint64>> TopicSource::changedTimes(TNotizDataModule& module) const
{
    Session& session = module.session();
    QSqlQuery query = session.prepare(
        QStringLiteral("SELECT DISTINCT CAST(\"Zeitmarke\" AS TEXT) FROM zettlix_journal "
                       "WHERE id > ? LIMIT %1")
            .arg(MaxChangedTimes + 1));
    query.setForwardOnly(true);
    query.addBindValue(m_from);
    session.exec(query);
    std::vector<qint64> times;
    while (query.next()) {
        const qint64 time = TopicRows::secondsOf(query.value(0));
        if (time == TopicRows::NoTime || int(times.size()) == MaxChangedTimes)
            return std::nullopt;
        times.push_back(time);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

std::optional<TopicSource::Changes> TopicSource::changesSince(TNotizDataModule& module,
                                                              const QString& user)
{
    if (m_from < 0 || user != m_user || m_readAt.elapsed() > MaxAgeMs)
        return std::nullopt;
    Session& session = module.session();
    const Engine& engine = session.engine();
    Session::ReadSnapshot snapshot(session);
    const qint64 settled = settledId(session);
    std::optional<std::vector<qint64>> times = changedTimes(module);
    if (!times)
        return std::nullopt;
    Changes changes;
    changes.times = std::move(*times);

    // The rows of a changed time, each with the number of rows of its group that a
    // full read gives before it: the topics query's order, compared by the database.
    QSqlQuery rows = session.prepare(
        QStringLiteral(
            R"(SELECT CAST(n."Zeitmarke" AS TEXT), n."Absender", n."Betref", n."Privat",
       (SELECT count(*) FROM notiz o
        WHERE o."Privat" = n."Privat" AND (o."Privat" = FALSE OR o."Absender" = ?) AND
              (o."Betref", o."Absender", o."Zeitmarke") < (n."Betref", n."Absender", n."Zeitmarke"))
FROM notiz n
WHERE %1 AND %2)")
            .arg(visibleTo(QStringLiteral("n")),
                 engine.lookupEquals(QStringLiteral("n.\"Zeitmarke\""), FieldType::DateTime)));
    rows.setForwardOnly(true);
    for (const qint64 time : changes.times) {
        rows.bindValue(0, user);
        rows.bindValue(1, user);
        rows.bindValue(2, Engine::encodeDateTime(TopicRows::dateTimeOf(time)));
        session.exec(rows);
        while (rows.next()) {
            const QVariant privat = rows.value(3);
            const qint64 zeitmarke = TopicRows::secondsOf(rows.value(0));
            if (zeitmarke != time || !plainPrivat(privat))
                return std::nullopt;
            changes.inserted.push_back({groupOf(privat), rows.value(4).toInt(), zeitmarke,
                                        rows.value(1).toString(), rows.value(2).toString()});
        }
    }
    std::sort(changes.inserted.begin(), changes.inserted.end(),
              [](const Inserted& a, const Inserted& b) {
                  return std::pair(a.group, a.index) < std::pair(b.group, b.index);
              });

    // What no entry told (a note made private under the others' eyes, a key changed by
    // hand) shows in the counts; then the caller reads all.
    QSqlQuery counts = session.prepare(
        QStringLiteral(
            R"(SELECT notiz."Privat" <> FALSE, count(*) FROM notiz WHERE %1 GROUP BY notiz."Privat" <> FALSE)")
            .arg(visibleTo(QStringLiteral("notiz"))));
    counts.setForwardOnly(true);
    counts.addBindValue(user);
    session.exec(counts);
    while (counts.next())
        changes.counts[groupOf(counts.value(0))] += counts.value(1).toInt();

    m_from = settled;
    m_readAt.start();
    return changes;
}

} // namespace zettlix
