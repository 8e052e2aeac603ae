/*
 * Supplies the default way to compare stored values in SQL, and converts time stamps between text
 * and QDateTime. The stored functions form a set: an engine that reads a column in another form
 * must also adapt the parameter and the bound value, or rows are not found again.
 */
#include "Engine.h"

#include "SqlText.h"

namespace zettlix {

QString Engine::storedColumn(const QString& column, FieldType) const
{
    return column;
}

QString Engine::storedEquals(const QString& column, FieldType type, bool nullSafe) const
{
    // With the defaults, column "a" gives "a = ?". The text of nullSafeEquality() is joined as it
    // is, so it must bring its own spaces.
    return column + (nullSafe ? nullSafeEquality() : QStringLiteral(" = ")) + storedParam(type);
}

QString Engine::storedParam(FieldType) const
{
    return QStringLiteral("?");
}

QVariant Engine::storedBind(FieldType type, const QVariant& stored) const
{
    // Text as read is bound as it is: time stamps come as their text (storedColumn).
    if (stored.metaType().id() == QMetaType::QString)
        return stored;
    return bindable(type, stored);
}

QString Engine::lookupEquals(const QString& column, FieldType) const
{
    return column + QStringLiteral(" = ?");
}

// Fractions of a second are dropped, and an invalid value gives an empty string.
QString Engine::encodeDateTime(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Reads "yyyy-MM-dd HH:mm:ss" by hand: it runs once per row of the topic list.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<std::pair<QDate, QTime>> Engine::decodeStampText(QStringView text)
{
    // The length test keeps every index below in range. Position 10 is not tested, so
    // "2024-03-05T07:08:09.5" is read like the form with a space, and the fraction is ignored.
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || text[13] != u':')
        return std::nullopt;
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::pair(date, time);
}

QDateTime Engine::decodeDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime stamp = value.toDateTime();
        // The clock time is kept, not converted: 10:30 at +02:00 becomes 10:30 UTC.
        return QDateTime(stamp.date(), stamp.time(), Qt::UTC);
    }
    const QString text = value.toString();
    if (const auto stamp = decodeStampText(text))
        return QDateTime(stamp->first, stamp->second, Qt::UTC);
    // Takes the shorter ISO forms, such as "2024-03-05T07:08", which becomes 07:08:00. Text that
    // cannot be read gives an invalid value.
    const QDateTime stamp = QDateTime::fromString(text, Qt::ISODate);
    return QDateTime(stamp.date(), stamp.time(), Qt::UTC);
}

} // namespace zettlix
