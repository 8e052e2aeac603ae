/*
 * Reads the database's journal of note changes and builds the text keys that name a note. read
 * hands over the rows after a given number one by one, and since collects them with the stored
 * stamp, sender and subject joined into a key. The two keyOf overloads have to give the same text
 * for the same stamp, since one starts from stored text and the other from a QDateTime.
 */
#include "ChangeJournal.h"

#include "Session.h"

#include <QSqlQuery>
#include <QVariant>

namespace zettlix {

namespace {

// An unknown kind counts as a change.
JournalEntry::Kind kindOf(const QString& text)
{
    if (text == u"new")
        return JournalEntry::Kind::New;
    if (text == u"deleted")
        return JournalEntry::Kind::Deleted;
    if (text == u"restored")
        return JournalEntry::Kind::Restored;
    return JournalEntry::Kind::Changed;
}

// Time stamps as the engines give them as text: "2026-12-15 10:02:00", perhaps with a
// "T" or fractions from other programs.
QString secondsText(const QString& stored)
{
    // Cuts fractions and zone off: "2026-12-15T10:02:00.250" becomes "2026-12-15 10:02:00".
    QString text = stored.left(19);
    if (text.size() > 10 && text[10] == u'T')
        text[10] = u' ';
    return text;
}

// "yyyy-MM-dd HH:mm:ss" in UTC, read by hand: the general parser costs more than the
// rest of reading an entry.
QDateTime utcOf(const QString& text)
{
    const auto number = [&text](int from, int length) {
        return QStringView(text).mid(from, length).toInt();
    };
    // Text too short for a full stamp, such as that of a NULL, gives an invalid QDateTime. The
    // separators are not looked at, so a "T" does no harm.
    if (text.size() < 19)
        return {};
    return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                     QTime(number(11, 2), number(14, 2), number(17, 2)), Qt::UTC);
}

} // namespace

qint64 ChangeJournal::lastId(Session& session)
{
    QSqlQuery query = session.prepare(QStringLiteral("SELECT max(id) FROM zettlix_journal"));
    session.exec(query);
    // On an empty journal max(id) is NULL, which reads as 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

void ChangeJournal::read(Session& session, qint64 id,
                         const std::function<void(const JournalRow&)>& row)
{
    QSqlQuery query = session.prepare(QStringLiteral(
        R"(SELECT id, CAST(at AS TEXT), kind, CAST("Zeitmarke" AS TEXT), "Absender", "Betref",
                  who FROM zettlix_journal WHERE id > ? ORDER BY id)"));
    query.setForwardOnly(true);
    query.addBindValue(id);
    session.exec(query);
    // One entry is filled anew for each row, so the callback has to copy what it wants to keep.
    JournalRow entry;
    while (query.next()) {
        entry.id = query.value(0).toLongLong();
        entry.at = utcOf(query.value(1).toString());
        entry.kind = kindOf(query.value(2).toString());
        entry.zeitmarke = query.value(3);
        entry.absender = query.value(4).toString();
        entry.betref = query.value(5).toString();
        entry.who = query.value(6).toString();
        row(entry);
    }
}

std::vector<JournalEntry> ChangeJournal::since(Session& session, qint64 id)
{
    std::vector<JournalEntry> entries;
    read(session, id, [&entries](const JournalRow& row) {
        entries.push_back({row.id, row.at, row.kind,
                           keyOf(row.zeitmarke.toString(), row.absender, row.betref), row.who});
    });
    return entries;
}

QString ChangeJournal::keyOf(const QString& zeitmarke, const QString& absender,
                             const QString& betref)
{
    // The separator keeps the fields apart: without it "ab" and "c" would give the same key as "a"
    // and "bc".
    return secondsText(zeitmarke) + u'\x1f' + absender + u'\x1f' + betref;
}

QString ChangeJournal::keyOf(const QDateTime& zeitmarke, const QString& absender,
                             const QString& betref)
{
    // An invalid stamp leaves the first field empty, as an empty stored text does.
    if (!zeitmarke.isValid())
        return keyOf(QString(), absender, betref);
    // "yyyy-MM-dd HH:mm:ss" by hand: a tree with many marks asks for thousands of keys.
    const QDate date = zeitmarke.date();
    const QTime time = zeitmarke.time();
    // The buffer has room for four digits of year and no sign.
    if (date.year() < 0 || date.year() > 9999)
        return keyOf(zeitmarke.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), absender, betref);
    char16_t text[19];
    // Writes from the last digit back, which fills in leading zeros: put(5, 3, 2) sets '3' at 6,
    // then '0' at 5.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    text[4] = text[7] = u'-';
    text[10] = u' ';
    text[13] = text[16] = u':';
    return keyOf(QString(reinterpret_cast<const QChar*>(text), 19), absender, betref);
}

} // namespace zettlix
