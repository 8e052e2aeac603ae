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
    m_applied = entriesAfter(session, from);
    m_readAt.start();
}

QSet<qint64> TopicSource::entriesAfter(Session& session, qint64 from)
{
    QSqlQuery query =
        session.prepare(QStringLiteral("SELECT id FROM zettlix_journal WHERE id > ?"));
    query.setForwardOnly(true);
    query.addBindValue(from);
    session.exec(query);
    QSet<qint64> ids;
    while (query.next())
        ids.insert(query.value(0).toLongLong());
    return ids;
}

std::optional<std::vector<TopicSource::ChangedTime>>
TopicSource::changedTimes(Session& session, QSet<qint64>& read) const
{
    QSqlQuery query = session.prepare(
        QStringLiteral(
            R"(SELECT id, CAST("Zeitmarke" AS TEXT), "Betref", "Privat" FROM zettlix_journal
WHERE id > ? ORDER BY id LIMIT %1)")
            .arg(MaxEntries + 1));
    query.setForwardOnly(true);
    query.addBindValue(m_from);
    session.exec(query);
    std::vector<ChangedTime> times;
    int entries = 0;
    while (query.next()) {
        if (++entries > MaxEntries)
            return std::nullopt;
        const qint64 id = query.value(0).toLongLong();
        read.insert(id);
        if (m_applied.contains(id))
            continue;
        const qint64 time = TopicRows::secondsOf(query.value(1));
        if (time == TopicRows::NoTime)
            return std::nullopt;
        const auto found = std::find_if(times.begin(), times.end(), [time](const ChangedTime& t) {
            return t.zeitmarke == time;
        });
        if (found != times.end()) {
            found->betref = query.value(2).toString();
            found->privat = query.value(3).toBool();
        } else if (int(times.size()) == MaxChangedTimes) {
            return std::nullopt;
        } else {
            times.push_back({time, query.value(2).toString(), query.value(3).toBool()});
        }
    }
    return times;
}

namespace {

// Where a subject about falls among the rows of a group: whether fewer rows come before
// it than after. The rows are in the database's order, which the code order of the text
// follows closely enough to pick the shorter count.
bool nearerTheStart(const TopicRows& rows, TopicRows::Group group, const QString& betref)
{
    const int count = rows.count(group);
    if (count == 0)
        return true;
    return QStringView(betref).compare(rows.betref(rows.at(group, count / 2))) < 0;
}

} // namespace

std::optional<TopicSource::Changes>
TopicSource::changesSince(TNotizDataModule& module, const QString& user, const TopicRows& shown)
{
    if (m_from < 0 || user != m_user || m_readAt.elapsed() > MaxAgeMs)
        return std::nullopt;
    Session& session = module.session();
    const Engine& engine = session.engine();
    Session::ReadSnapshot snapshot(session);
    const qint64 settled = settledId(session);
    QSet<qint64> read;
    const std::optional<std::vector<ChangedTime>> times = changedTimes(session, read);
    if (!times)
        return std::nullopt;
    Changes changes;

    // How many notes each group holds, where the journal may not tell every change (a
    // note made private under the others' eyes): what it did not tell shows here, and the
    // caller reads all. Odd values of "Privat" count in neither, to the same end.
    if (!engine.journalShowsEveryChange()) {
        QSqlQuery counts = session.prepare(QStringLiteral(
            R"(SELECT (SELECT count(*) FROM notiz WHERE "Privat" = FALSE),
       (SELECT count(*) FROM notiz WHERE "Privat" = TRUE AND "Absender" = ?))"));
        counts.addBindValue(user);
        session.exec(counts);
        if (!counts.next())
            return std::nullopt;
        changes.counts = {counts.value(0).toInt(), counts.value(1).toInt()};
    }

    // The rows of a changed time, each with the number of rows of its group that a full
    // read gives before it, as the database compares them: counted directly, or from
    // those after it, whichever is fewer.
    QSqlQuery rows = session.prepare(
        QStringLiteral(
            R"(SELECT CAST(n."Zeitmarke" AS TEXT), n."Absender", n."Betref", n."Privat",
       CASE WHEN ? THEN (SELECT count(*) FROM notiz o
            WHERE o."Privat" = n."Privat" AND (o."Privat" = FALSE OR o."Absender" = ?) AND
                  (o."Betref", o."Absender", o."Zeitmarke") < (n."Betref", n."Absender", n."Zeitmarke")) END,
       CASE WHEN ? THEN NULL ELSE (SELECT count(*) FROM notiz o
            WHERE o."Privat" = n."Privat" AND (o."Privat" = FALSE OR o."Absender" = ?) AND
                  (o."Betref", o."Absender", o."Zeitmarke") > (n."Betref", n."Absender", n."Zeitmarke")) END
FROM notiz n
WHERE %1 AND %2)")
            .arg(visibleTo(QStringLiteral("n")),
                 engine.lookupEquals(QStringLiteral("n.\"Zeitmarke\""), FieldType::DateTime)));
    rows.setForwardOnly(true);
    // Rows counted from the end are placed once the size of their group is known.
    std::vector<std::pair<std::size_t, int>> fromTheEnd;
    for (const ChangedTime& time : *times) {
        changes.times.push_back(time.zeitmarke);
        const bool before = nearerTheStart(
            shown, time.privat ? TopicRows::Privat : TopicRows::Offentlich, time.betref);
        rows.bindValue(0, before);
        rows.bindValue(1, user);
        rows.bindValue(2, before);
        rows.bindValue(3, user);
        rows.bindValue(4, user);
        rows.bindValue(5, Engine::encodeDateTime(TopicRows::dateTimeOf(time.zeitmarke)));
        session.exec(rows);
        while (rows.next()) {
            const QVariant privat = rows.value(3);
            const qint64 zeitmarke = TopicRows::secondsOf(rows.value(0));
            if (zeitmarke != time.zeitmarke || !plainPrivat(privat))
                return std::nullopt;
            if (rows.value(4).isNull())
                fromTheEnd.emplace_back(changes.inserted.size(), rows.value(5).toInt());
            changes.inserted.push_back({groupOf(privat), rows.value(4).toInt(), zeitmarke,
                                        rows.value(1).toString(), rows.value(2).toString()});
        }
    }
    std::sort(changes.times.begin(), changes.times.end());
    if (!fromTheEnd.empty()) {
        // What stays of the rows shown and what comes.
        std::array<int, TopicRows::GroupCount> sizes{};
        for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
            for (int i = 0; i < shown.count(group); ++i)
                sizes[group] += int(!std::binary_search(changes.times.begin(), changes.times.end(),
                                                        shown.at(group, i).zeitmarke));
        for (const Inserted& note : changes.inserted)
            ++sizes[note.group];
        for (const auto& [at, after] : fromTheEnd)
            changes.inserted[at].index = sizes[changes.inserted[at].group] - 1 - after;
    }
    std::sort(changes.inserted.begin(), changes.inserted.end(),
              [](const Inserted& a, const Inserted& b) {
                  return std::pair(a.group, a.index) < std::pair(b.group, b.index);
              });
    m_from = settled;
    read.removeIf([settled](qint64 id) { return id <= settled; });
    m_applied = std::move(read);
    m_readAt.start();
    return changes;
}

} // namespace zettlix
