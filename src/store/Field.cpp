/*
 * Converts between the values a dataset holds for a column and the typed, text and display forms
 * callers use. A Field stores no value itself: reads fetch the current row's value from the
 * dataset through rawValue(), and the setters end in setValue(), which passes the value through
 * forWriting() before the dataset gets it. Text given by a user goes through fromText() first, so
 * a text it rejects throws before the dataset is touched.
 */
#include "Field.h"

#include "Dataset.h"
#include "DateTimeText.h"
#include "Engine.h"
#include "Errors.h"

#include <QTextBoundaryFinder>

namespace zettlix {

Field::Field(Dataset& dataset, int index, FieldDef def)
    : m_dataset(dataset), m_index(index), m_def(std::move(def))
{}

namespace {

// Where a text may be cut to keep at most `size` of its UTF-16 units: between two
// grapheme clusters, so that no character is cut in half (a surrogate pair, a letter and
// its combining mark, an emoji and its modifier).
qsizetype lastBoundaryWithin(const QString& text, qsizetype size)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // The caller must pass a size below the text's length. With size 50 and a surrogate pair in
    // units 49 and 50, position 50 is no boundary, so the search steps back and the cut falls at
    // 49.
    boundaries.setPosition(size);
    if (boundaries.isAtBoundary())
        return size;
    const qsizetype previous = boundaries.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

QDateTime localDateTime(const QDateTime& naive)
{
    // Relabels the clock reading without converting it: 14:30 held as UTC becomes 14:30 local. A
    // time zone conversion would shift the hour the user sees.
    return QDateTime(naive.date(), naive.time());
}

} // namespace

QVariant Field::rawValue() const
{
    return m_dataset.fieldValue(*this);
}

QVariant Field::value() const
{
    const QVariant v = rawValue();
    if (m_def.type == FieldType::DateTime && !v.isNull())
        return localDateTime(v.toDateTime());
    return v;
}

QString Field::asString() const
{
    return textOf(rawValue());
}

QDateTime Field::asDateTime() const
{
    const QVariant v = rawValue();
    if (v.isNull())
        return {};
    if (m_def.type == FieldType::DateTime)
        return localDateTime(v.toDateTime());
    return textToDateTime(v.toString());
}

bool Field::asBoolean() const
{
    const QVariant v = rawValue();
    if (m_def.type == FieldType::Boolean || v.isNull())
        return v.toBool();
    return normalise(fromText(v.toString())).toBool();
}

QString Field::displayText() const
{
    return displayTextOf(rawValue());
}

void Field::setValue(const QVariant& value)
{
    m_dataset.setFieldValue(*this, forWriting(value));
}

void Field::setAsString(const QString& text)
{
    setValue(fromText(text));
}

void Field::setAsDateTime(const QDateTime& value)
{
    setValue(value);
}

void Field::setAsBoolean(bool value)
{
    setValue(value);
}

QVariant Field::fromText(const QString& text) const
{
    if (text.isEmpty())
        return {};
    switch (m_def.type) {
    case FieldType::DateTime:
        return textToDateTime(text);
    case FieldType::Boolean:
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"T" || text == u"1")
            return true;
        if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"F" || text == u"0")
            return false;
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'")
                                 .arg(text, m_def.name));
    case FieldType::String:
    case FieldType::Memo:
        break;
    }
    return text;
}

QVariant Field::normalise(const QVariant& value) const
{
    if (value.isNull())
        return {};
    switch (m_def.type) {
    case FieldType::DateTime: {
        const QDateTime stamp = value.metaType().id() == QMetaType::QDateTime
                                    ? value.toDateTime()
                                    : Engine::decodeDateTime(value);
        // A stamp that can't be read becomes null, so an invalid date never counts as a value.
        if (!stamp.isValid())
            return {};
        const QTime time = stamp.time();
        // A stamp already in normal form is returned as it is, without being rebuilt.
        if (stamp.timeSpec() == Qt::UTC && time.msec() == 0)
            return stamp;
        // Drops the milliseconds and keeps the clock digits, whatever the zone: 14:30:15.250 local
        // becomes 14:30:15 marked UTC, which localDateTime() later undoes.
        return QDateTime(stamp.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
    }
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::String:
    case FieldType::Memo:
        // Bytes as stored (SQLite): text of invalid UTF-8 shows a replacement character
        // for each bad byte. An empty text that was stored is kept, not made null.
        return value.toString().isNull() ? QStringLiteral("") : value.toString();
    }
    return value;
}

QVariant Field::forWriting(const QVariant& value) const
{
    const QVariant normal = normalise(value);
    if (normal.isNull() || (m_def.type != FieldType::String && m_def.type != FieldType::Memo))
        return normal;
    // A memo passes 0, so it loses its NUL characters here but is not shortened.
    return textForWriting(normal.toString(), m_def.type == FieldType::String ? m_def.size : 0);
}

QString Field::textForWriting(QString text, int size)
{
    // NULs go before the length is measured: with size 3, "ab", a NUL and "c" come to three units,
    // and nothing is cut.
    text.remove(QChar(0));
    if (size > 0 && text.size() > size)
        text.truncate(lastBoundaryWithin(text, size));
    return text;
}

QString Field::textOf(const QVariant& value) const
{
    if (value.isNull())
        return {};
    switch (m_def.type) {
    case FieldType::DateTime:
        return dateTimeToText(value.toDateTime());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::String:
    case FieldType::Memo:
        break;
    }
    return value.toString();
}

QString Field::displayTextOf(const QVariant& value) const
{
    // Lower case marks a null memo, upper case one that holds a value, even an empty stored text.
    if (m_def.type == FieldType::Memo)
        return value.isNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    return textOf(value);
}

} // namespace zettlix
