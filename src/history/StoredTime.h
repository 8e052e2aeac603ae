#pragma once

#include <QDateTime>
#include <QString>

namespace zettlix {

// A time the versions keep as text ("yyyy-MM-dd HH:mm:ss", UTC; with a "T" as some
// programs write it); not valid for none.
inline QDateTime storedUtc(const QString& text)
{
    const QDateTime at = QDateTime::fromString(QString(text).left(19).replace(u'T', u' '),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? QDateTime(at.date(), at.time(), Qt::UTC) : QDateTime();
}

} // namespace zettlix
