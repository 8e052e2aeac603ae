/*
 * Each row is a small fixed-size record that points by number into one shared text pool and one
 * sender list. Adding a note finds or adds its sender, then puts its subject at the end of the
 * pool. Removing or renaming a row frees no text: pool and senders only grow until clear() empties
 * them together with the rows, whose numbers would otherwise point nowhere. Times are kept as a
 * plain count of seconds and turned back into a QDateTime on request.
 */
#include "TopicRows.h"

#include "Engine.h"

namespace zettlix {

namespace {

constexpr qint64 SecondsPerDay = 24 * 60 * 60;

} // namespace

void TopicRows::clear()
{
    for (auto& rows : m_rows) {
        rows.clear();
        rows.shrink_to_fit();
    }
    m_pool.clear();
    m_pool.squeeze();
    m_senders.clear();
    m_senderIndex.clear();
}

quint32 TopicRows::senderIndex(const QString& absender)
{
    // Notes come in runs of one sender: the last one is asked first.
    if (!m_senders.isEmpty() && m_senders.constLast() == absender)
        return quint32(m_senders.size() - 1);
    const auto found = m_senderIndex.constFind(absender);
    if (found != m_senderIndex.constEnd())
        return *found;
    // The size before the append is the new sender's position, so list and hash must grow
    // together.
    const auto index = quint32(m_senders.size());
    m_senders.append(absender);
    m_senderIndex.insert(absender, index);
    return index;
}

TopicRows::Row TopicRows::made(qint64 zeitmarke, const QString& absender, QStringView betref)
{
    Row row;
    row.zeitmarke = zeitmarke;
    row.absender = senderIndex(absender);
    // Taken before the append: with 10 characters in the pool, a subject of 4 gets start 10 and
    // size 4.
    row.betrefAt = quint32(m_pool.size());
    row.betrefSize = quint32(betref.size());
    m_pool.append(betref);
    return row;
}

void TopicRows::append(Group group, qint64 zeitmarke, const QString& absender, QStringView betref)
{
    m_rows[group].push_back(made(zeitmarke, absender, betref));
}

// An index equal to the group's count puts the row last; rows from index on move up by one.
void TopicRows::insert(Group group, int index, qint64 zeitmarke, const QString& absender,
                       QStringView betref)
{
    auto& rows = m_rows[group];
    rows.insert(rows.begin() + index, made(zeitmarke, absender, betref));
}

void TopicRows::remove(Group group, int index)
{
    auto& rows = m_rows[group];
    rows.erase(rows.begin() + index);
}

// The row keeps its index and mark, even where the new subject would sort elsewhere.
void TopicRows::rename(Group group, int index, QStringView betref)
{
    // The old text stays in the pool until the next full read.
    Row& renamed = row(group, index);
    renamed.betrefAt = quint32(m_pool.size());
    renamed.betrefSize = quint32(betref.size());
    m_pool.append(betref);
}

qint64 TopicRows::secondsOf(const QDateTime& wallClock)
{
    if (!wallClock.isValid())
        return NoTime;
    // Midnight of 1 January 2000, Julian day 2451545, gives 2451545 * 86400 = 211813488000.
    return wallClock.date().toJulianDay() * SecondsPerDay +
           wallClock.time().msecsSinceStartOfDay() / 1000;
}

qint64 TopicRows::secondsOf(const QVariant& stored)
{
    // The engines' text is read without a QDateTime: it comes once a note.
    if (stored.metaType().id() == QMetaType::QString)
        if (const auto stamp = Engine::decodeStampText(stored.toString()))
            return stamp->first.toJulianDay() * SecondsPerDay +
                   stamp->second.msecsSinceStartOfDay() / 1000;
    // Text that did not decode above also comes here; an invalid result becomes NoTime.
    return secondsOf(Engine::decodeDateTime(stored));
}

QDateTime TopicRows::dateTimeOf(qint64 seconds)
{
    if (seconds == NoTime)
        return {};
    const qint64 day = seconds / SecondsPerDay;
    const auto second = int(seconds - day * SecondsPerDay);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(second * 1000),
                     Qt::UTC);
}

} // namespace zettlix
