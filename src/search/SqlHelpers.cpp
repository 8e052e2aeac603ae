#include "SqlHelpers.h"

#include "Session.h"

#include <QSqlQuery>
#include <QVariant>

namespace zettlix::sql {

bool onPostgres(const Session& session)
{
    return session.location().kind == DatabaseLocation::Kind::Postgres;
}

qint64 singleValue(Session& session, const QString& statement)
{
    QSqlQuery query = session.prepare(statement);
    session.exec(query);
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    // A statement left standing on a row would hold the database as it was read now.
    query.finish();
    return value;
}

QString ftsPhrase(const QString& text)
{
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace zettlix::sql
