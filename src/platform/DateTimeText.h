#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zettlix {

// The regional text form of a time stamp: the locale's short date, then, unless the
// time of day is 00:00:00, a blank and the locale's long time with seconds and
// without a time zone. Notes are found again through this text, so both directions
// must agree to the second.

QString shortDateFormat(const QLocale& locale = QLocale());
QString longTimeFormat(const QLocale& locale = QLocale());

QString dateTimeToText(const QDateTime& value, const QLocale& locale = QLocale());

// The same form to the minute, for a time that is known to the minute only: the short
// date and the long time without its seconds.
QString minuteTimeFormat(const QLocale& locale = QLocale());
QString dateTimeToMinuteText(const QDateTime& value, const QLocale& locale = QLocale());

// The inverse: accepts a date alone (midnight) or a date and a time. A two-digit year
// lies in the current century. Throws zettlix::Exception when the text does not convert.
QDateTime textToDateTime(const QString& text, const QLocale& locale = QLocale());

} // namespace zettlix
