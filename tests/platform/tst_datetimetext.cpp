/*
 * Checks the conversion between a QDateTime and its localized text in both directions:
 * dateTimeToText() against fixed strings and against QLocale, textToDateTime() on that output, on
 * two-digit years and on text it must refuse. A slot ending in _data() fills a table, and Qt Test
 * runs the slot of the same name once for each row. Each case passes its locale explicitly, so the
 * system's locale plays no part. The current date matters where two-digit years are read back,
 * since they are placed in the current century.
 */
#include "DateTimeText.h"
#include "Exception.h"

#include <QTest>

using namespace zettlix;

class TestDateTimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textForm_data();
    void textForm();
    void roundTripsEverySecond_data();
    void roundTripsEverySecond();
    void twoDigitYearLiesInCurrentCentury_data();
    void twoDigitYearLiesInCurrentCentury();
    void fourDigitYearsKeepTheirCentury();
    void agreesWithQtInEveryLocale();
    void invalidTextThrows_data();
    void invalidTextThrows();
};

void TestDateTimeText::textForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");

    // Day 15 cannot be taken for a month, hour 13 tells a 24-hour from a 12-hour clock, and minute
    // 5 and second 9 show the zero padding.
    const QDateTime afternoon(QDate(2026, 12, 15), QTime(13, 5, 9));
    const QDateTime midnight(QDate(2026, 12, 15), QTime(0, 0));
    QTest::newRow("de afternoon") << "de_DE" << afternoon << "15.12.26 13:05:09";
    // Exactly midnight is written as the date alone; the next row is the nearest value that keeps
    // its time.
    QTest::newRow("de midnight") << "de_DE" << midnight << "15.12.26";
    QTest::newRow("de one second after midnight")
        << "de_DE" << QDateTime(QDate(2026, 12, 15), QTime(0, 0, 1)) << "15.12.26 00:00:01";
    QTest::newRow("en afternoon") << "en_US" << afternoon << "12/15/26 1:05:09 PM";
    QTest::newRow("en midnight") << "en_US" << midnight << "12/15/26";
    QTest::newRow("en noon") << "en_US" << QDateTime(QDate(2026, 1, 2), QTime(12, 0))
                             << "1/2/26 12:00:00 PM";
    // 08:00:00.999 is cut to 08:00:00, not rounded up to 08:00:01.
    QTest::newRow("fraction dropped")
        << "de_DE" << QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0, 999)) << "15.12.26 08:00:00";
}

void TestDateTimeText::textForm()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    QCOMPARE(dateTimeToText(value, QLocale(locale)), text);
}

void TestDateTimeText::roundTripsEverySecond_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    for (const char* locale : {"de_DE", "en_US"}) {
        // The years stay within 2000 to 2099: both locales write only two digits of the year, and
        // these are read back into the current century.
        for (const QDate date :
             {QDate(2000, 1, 1), QDate(2000, 2, 29), QDate(2013, 7, 31), QDate(2024, 2, 29),
              QDate(2026, 12, 15), QDate(2038, 1, 19), QDate(2099, 12, 31)}) {
            QTest::addRow("%s %s", locale, qPrintable(date.toString(Qt::ISODate)))
                << QString::fromLatin1(locale) << date;
        }
    }
}

// Every second of the hours where the text form changes shape: around midnight (date
// alone), noon (AM to PM) and the end of the day.
void TestDateTimeText::roundTripsEverySecond()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    const QLocale loc(locale);
    for (int hour : {0, 12, 23}) {
        for (int second = 0; second < 3600; ++second) {
            const QDateTime value(date, QTime(hour, second / 60, second % 60));
            const QString text = dateTimeToText(value, loc);
            const QDateTime back = textToDateTime(text, loc);
            // Date and time are compared apart, so a differing time zone would not count. QFAIL
            // leaves the function, so the first mismatch ends the row.
            if (back.date() != value.date() || back.time() != value.time())
                QFAIL(qPrintable(
                    QStringLiteral("%1 -> '%2' -> %3")
                        .arg(value.toString(Qt::ISODate), text, back.toString(Qt::ISODate))));
        }
    }
}

void TestDateTimeText::twoDigitYearLiesInCurrentCentury_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");
    // Integer division drops the last two digits: 2026 / 100 * 100 is 2000, so "99" is expected as
    // 2099.
    const int century = QDate::currentDate().year() / 100 * 100;
    QTest::newRow("de 99") << "de_DE"
                           << "31.12.99 23:59:59"
                           << QDateTime(QDate(century + 99, 12, 31), QTime(23, 59, 59));
    QTest::newRow("de leap day of 00")
        << "de_DE"
        << "29.02.00" << QDateTime(QDate(century, 2, 29), QTime(0, 0));
    // 70 must not fall back to 1970, and 12:00:01 AM is hour 0, not hour 12.
    QTest::newRow("en 70") << "en_US"
                           << "1/1/70 12:00:01 AM"
                           << QDateTime(QDate(century + 70, 1, 1), QTime(0, 0, 1));
}

void TestDateTimeText::twoDigitYearLiesInCurrentCentury()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QCOMPARE(textToDateTime(text, QLocale(locale)), value);
}

void TestDateTimeText::fourDigitYearsKeepTheirCentury()
{
    // This locale writes all four digits of the year, so 1850 survives the round trip instead of
    // moving into the current century.
    const QLocale british(QStringLiteral("en_GB"));
    const QDateTime old(QDate(1850, 3, 4), QTime(5, 6, 7));
    QCOMPARE(dateTimeToText(old, british), QStringLiteral("04/03/1850 05:06:07"));
    QCOMPARE(textToDateTime(dateTimeToText(old, british), british), old);
}

// The text form is made by our own compiled formats; it must be exactly what QLocale
// makes of the same formats.
void TestDateTimeText::agreesWithQtInEveryLocale()
{
    const QList<QDateTime> samples{
        QDateTime(QDate(2026, 12, 15), QTime(13, 5, 9)),
        QDateTime(QDate(2000, 2, 29), QTime(0, 0, 1)), QDateTime(QDate(1999, 1, 1), QTime(12, 0)),
        QDateTime(QDate(2031, 7, 4), QTime(23, 59, 59)), QDateTime(QDate(2024, 3, 9), QTime(0, 0))};
    int locales = 0;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        ++locales;
        for (const QDateTime& sample : samples) {
            // The same rule built from Qt's own parts: the short date, then a blank and the long
            // time unless it is exactly midnight.
            QString expected = locale.toString(sample.date(), shortDateFormat(locale));
            if (sample.time() != QTime(0, 0))
                expected += u' ' + locale.toString(sample.time(), longTimeFormat(locale));
            const QString got = dateTimeToText(sample, locale);
            if (got != expected)
                QFAIL(qPrintable(
                    QStringLiteral("%1: '%2' instead of '%3'").arg(locale.name(), got, expected)));
        }
    }
    // Guards against a short or empty list of locales, with which the loop would pass having
    // compared little or nothing.
    QVERIFY(locales > 300);
}

void TestDateTimeText::invalidTextThrows_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "gestern";
    QTest::newRow("no such day") << "32.12.26";
    QTest::newRow("no such hour") << "15.12.26 25:00:00";
    // A complete, valid text followed by a word: the parser must account for the whole input, not
    // just its beginning.
    QTest::newRow("trailing text") << "15.12.26 13:05:09 Uhr";
}

void TestDateTimeText::invalidTextThrows()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(Exception, textToDateTime(text, QLocale(QStringLiteral("de_DE"))));
}

QTEST_GUILESS_MAIN(TestDateTimeText)
#include "tst_datetimetext.moc"
