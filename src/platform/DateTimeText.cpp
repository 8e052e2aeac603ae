#include "DateTimeText.h"

#include "Exception.h"

#include <QList>

namespace zettlix {

namespace {

constexpr QStringView FormatLetters = u"dMyhHmszaApPt";

// One piece of a Qt date or time format: a run of one format letter, or literal text
// exactly as it stands in the format (quotes included).
struct FormatPiece
{
    bool isField = false;
    QString text;
};

QList<FormatPiece> splitFormat(const QString& format)
{
    QList<FormatPiece> pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            while (end < format.size()) {
                if (format.at(end) == u'\'') {
                    if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            pieces.append({false, format.mid(i, end - i)});
        } else if (FormatLetters.contains(c)) {
            while (end < format.size() && format.at(end) == c)
                ++end;
            pieces.append({true, format.mid(i, end - i)});
        } else {
            pieces.append({false, QString(c)});
        }
        i = end;
    }
    return pieces;
}

QString joinFormat(const QList<FormatPiece>& pieces)
{
    QString format;
    for (const auto& piece : pieces)
        format += piece.text;
    return format;
}

bool isNumericDateField(const FormatPiece& piece)
{
    if (!piece.isField)
        return false;
    const QChar c = piece.text.front();
    return (c == u'd' || c == u'M') ? piece.text.size() <= 2 : c == u'y';
}

// Qt 6.4 reads "yy" as 19yy, and cannot read 29 February of a year xx00 at all. So the
// two-digit year is widened in both the format and the text before Qt parses them.
bool widenTwoDigitYear(QString& format, QString& text, const QLocale& locale)
{
    auto pieces = splitFormat(format);
    int yearGroup = -1;
    int numericFields = 0;
    for (auto& piece : pieces) {
        if (!isNumericDateField(piece))
            continue;
        if (piece.text == u"yy") {
            yearGroup = numericFields;
            piece.text = QStringLiteral("yyyy");
        }
        ++numericFields;
    }
    if (yearGroup < 0)
        return true;

    int group = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit() || (i > 0 && text.at(i - 1).isDigit()))
            continue;
        if (++group != yearGroup)
            continue;
        qsizetype end = i;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        if (end - i != 2)
            return false;
        const int century = QDate::currentDate().year() / 100;
        text.insert(i, locale.toString(century));
        format = joinFormat(pieces);
        return true;
    }
    return false;
}

QDateTime parseWith(QString text, QString format, const QLocale& locale)
{
    if (!widenTwoDigitYear(format, text, locale))
        return {};
    return locale.toDateTime(text, format);
}

} // namespace

QString shortDateFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString longTimeFormat(const QLocale& locale)
{
    // The long form ends (or, in some locales, starts) with the time zone: drop it and
    // the blank that separates it.
    auto pieces = splitFormat(locale.timeFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isField || pieces[i].text.front() != u't')
            continue;
        pieces.removeAt(i);
        if (i > 0 && pieces[i - 1].text == u" ")
            pieces.removeAt(i - 1);
        else if (i < pieces.size() && pieces[i].text == u" ")
            pieces.removeAt(i);
        break;
    }
    return joinFormat(pieces);
}

QString dateTimeToText(const QDateTime& value, const QLocale& locale)
{
    QString text = locale.toString(value.date(), shortDateFormat(locale));
    const QTime time = value.time();
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + locale.toString(time, longTimeFormat(locale));
    return text;
}

QDateTime textToDateTime(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    const QString dateFormat = shortDateFormat(locale);
    QDateTime value = parseWith(trimmed, dateFormat + u' ' + longTimeFormat(locale), locale);
    if (!value.isValid()) {
        const QDateTime midnight = parseWith(trimmed, dateFormat, locale);
        if (midnight.isValid())
            value = QDateTime(midnight.date(), QTime(0, 0));
    }
    if (!value.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

} // namespace zettlix
