/*
 * Turns times into text and back in a locale's own short date and long time formats. splitFormat()
 * cuts a format string into pieces, so that a zone, the seconds or a two-digit year can be taken
 * out or replaced and the rest joined again. dateTimeToText() writes from compiled formats that
 * each thread keeps for its last locale; textToDateTime() leaves the parsing to QLocale after
 * widening the year. Both treat midnight alike: it is written as a date alone, and a date alone is
 * read as midnight.
 */
#include "DateTimeText.h"

#include "Exception.h"

#include <QList>

#include <memory>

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

// The pieces joined in order give the format back unchanged. "dd.MM.yy" gives five pieces, of
// which dd, MM and yy are fields; "ap" gives two fields, a and p.
QList<FormatPiece> splitFormat(const QString& format)
{
    QList<FormatPiece> pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            // Runs to the closing quote. A doubled quote is text and is stepped over; without a
            // closing quote the piece goes to the end of the format.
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
            // One piece for each plain character, so a caller can drop a single blank or colon by
            // removing one piece.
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
    // d, dd, M and MM are written in digits; from three letters on they are names and add no digit
    // group to the text. A year counts at any length.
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
            // The year's place among the numeric date fields, counted from 0: 2 for "dd.MM.yy", 0
            // for "yy-MM-dd". Time fields are not counted, so the date has to stand before the
            // time.
            yearGroup = numericFields;
            piece.text = QStringLiteral("yyyy");
        }
        ++numericFields;
    }
    if (yearGroup < 0)
        return true;

    int group = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the first digit of a run starts a group: "05.03.24" has the groups 05, 03 and 24,
        // and group 2 is the year.
        if (!text.at(i).isDigit() || (i > 0 && text.at(i - 1).isDigit()))
            continue;
        if (++group != yearGroup)
            continue;
        qsizetype end = i;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        // A year typed with any other number of digits does not fit yy, and the parse fails.
        if (end - i != 2)
            return false;
        // The current century is put in front: in a year 20xx, "24" becomes 2024 and "99" becomes
        // 2099. It is written in the locale's digits, to match the rest of the text.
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
        // After the removal, i is the piece behind the zone. "HH:mm:ss t" loses the blank before
        // the zone, "t HH:mm:ss" the one after it.
        if (i > 0 && pieces[i - 1].text == u" ")
            pieces.removeAt(i - 1);
        else if (i < pieces.size() && pieces[i].text == u" ")
            pieces.removeAt(i);
        break;
    }
    return joinFormat(pieces);
}

namespace {

// The regional formats compiled once: the topic tree turns every time stamp into text,
// and QLocale reads its format string again for each value.
class CompiledFormat
{
public:
    CompiledFormat(const QString& format, const QLocale& locale)
        : m_locale(locale), m_format(format), m_pieces(splitFormat(format)),
          m_twelveHours(format.contains(u'a', Qt::CaseInsensitive) &&
                        format.contains(u'p', Qt::CaseInsensitive)),
          m_latinDigits(locale.zeroDigit() == u"0")
    {
        for (const auto& piece : m_pieces)
            if (piece.isField && !QStringView(u"dMyhHmsAaPp").contains(piece.text.front()))
                m_latinDigits = false; // something unusual: leave it to QLocale
    }

    // Called with a date and a null time, or a null date and a time, so the format may hold fields
    // of one kind only. A valid date picks the date form in the QLocale path.
    QString format(QDate date, QTime time) const
    {
        if (!m_latinDigits)
            return date.isValid() ? m_locale.toString(date, m_format)
                                  : m_locale.toString(time, m_format);
        QString out;
        out.reserve(24);
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const FormatPiece& piece = m_pieces[i];
            if (!piece.isField) {
                appendLiteral(out, piece.text);
                continue;
            }
            const qsizetype n = piece.text.size();
            switch (piece.text.front().unicode()) {
            case u'd':
                if (n <= 2)
                    appendNumber(out, date.day(), int(n));
                else
                    out += m_locale.dayName(date.dayOfWeek(),
                                            n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case u'M':
                if (n <= 2)
                    appendNumber(out, date.month(), int(n));
                else
                    out += m_locale.monthName(date.month(),
                                              n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case u'y':
                if (n == 2)
                    appendNumber(out, date.year() % 100, 2);
                else
                    appendNumber(out, date.year(), 4);
                break;
            case u'h': {
                int hour = time.hour();
                // 0 and 12 are both written as 12, and 13 becomes 1.
                if (m_twelveHours)
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                appendNumber(out, hour, int(n));
                break;
            }
            case u'H':
                appendNumber(out, time.hour(), int(n));
                break;
            case u'm':
                appendNumber(out, time.minute(), int(n));
                break;
            case u's':
                appendNumber(out, time.second(), int(n));
                break;
            case u'A':
            case u'a': {
                // "AP" and "ap" are one field: the P belongs to the A.
                const QString text = time.hour() < 12 ? m_locale.amText() : m_locale.pmText();
                out += piece.text.front() == u'A' ? text.toUpper() : text.toLower();
                // splitFormat() made the p a piece of its own; skipping it keeps it from being
                // written out as a letter.
                if (i + 1 < m_pieces.size() && m_pieces[i + 1].isField &&
                    m_pieces[i + 1].text.compare(u"p", Qt::CaseInsensitive) == 0)
                    ++i;
                break;
            }
            case u'P':
            case u'p':
                out += piece.text; // a P on its own is no field
                break;
            }
        }
        return out;
    }

private:
    // The digits are collected lowest first and written in reverse. The width pads but does not
    // cut: 7 at width 2 gives 07, 2024 at width 2 stays 2024. The do-while lets 0 give one digit.
    // The value must not be negative.
    static void appendNumber(QString& out, int value, int width)
    {
        char16_t digits[8];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 8);
        for (int i = count; i < width; ++i)
            out += u'0';
        while (count > 0)
            out += QChar(digits[--count]);
    }

    static void appendLiteral(QString& out, const QString& text)
    {
        if (!text.startsWith(u'\''))
            return void(out += text);
        // 'quoted text', with '' standing for a quote
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text.at(i) == u'\'') {
                if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                    out += u'\'';
                    ++i;
                }
                // A lone quote is the closing one and is not written: 'o''clock' gives o'clock.
                continue;
            }
            out += text.at(i);
        }
    }

    QLocale m_locale;
    QString m_format;
    QList<FormatPiece> m_pieces;
    bool m_twelveHours;
    // Also false when the format holds a field such as z or t, so true means that format() can
    // write the text itself.
    bool m_latinDigits;
};

struct CompiledFormats
{
    QLocale locale;
    CompiledFormat date;
    CompiledFormat time;
};

const CompiledFormats& compiledFormats(const QLocale& locale)
{
    // Formats change only with the locale; keep those of the last one used.
    thread_local std::unique_ptr<CompiledFormats> cache;
    if (!cache || cache->locale != locale)
        cache.reset(new CompiledFormats{locale, CompiledFormat(shortDateFormat(locale), locale),
                                        CompiledFormat(longTimeFormat(locale), locale)});
    // The reference stays good only until the same thread asks for another locale.
    return *cache;
}

} // namespace

QString minuteTimeFormat(const QLocale& locale)
{
    // The long form without its seconds and the separator before them.
    auto pieces = splitFormat(longTimeFormat(locale));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isField || pieces[i].text.front() != u's')
            continue;
        pieces.removeAt(i);
        // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP", as the blank after the
        // seconds is left.
        if (i > 0 && !pieces[i - 1].isField)
            pieces.removeAt(i - 1);
        break;
    }
    return joinFormat(pieces);
}

QString dateTimeToMinuteText(const QDateTime& value, const QLocale& locale)
{
    // Midnight is written out here, unlike in dateTimeToText().
    return locale.toString(value, shortDateFormat(locale) + u' ' + minuteTimeFormat(locale));
}

QString dateTimeToText(const QDateTime& value, const QLocale& locale)
{
    const CompiledFormats& formats = compiledFormats(locale);
    QString text = formats.date.format(value.date(), QTime());
    const QTime time = value.time();
    // Milliseconds do not count: half a second past midnight is written as a date alone.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + formats.time.format(QDate(), time);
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
    // No invalid value is returned, so callers catch an Exception instead of testing the result.
    // The message quotes the text as given, before trimming.
    if (!value.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

} // namespace zettlix
