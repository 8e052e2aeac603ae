/*
 * Reads and writes the one row that says how long versions are kept, in the session the caller
 * passes.
 */
#include "HistoryKeep.h"

#include "DatabaseLocation.h"
#include "Session.h"

#include <QSqlQuery>
#include <QVariant>

namespace zettlix {

HistoryKeep HistoryKeep::of(Session& session)
{
    QSqlQuery query =
        session.prepare(QStringLiteral("SELECT days, most FROM zettlix_history_keep"));
    session.exec(query);
    // Without a row the defaults stand: 90 days and 100 versions.
    HistoryKeep keep;
    if (query.next()) {
        keep.days = query.value(0).toInt();
        keep.most = query.value(1).toInt();
    }
    return keep;
}

void HistoryKeep::store(Session& session, const HistoryKeep& keep)
{
    const bool sqlite = session.location().kind == DatabaseLocation::Kind::Sqlite;
    // SQLite creates row 1 or overwrites it, while the server's statement relies on its row being
    // there. Both take days first and most second, so the two binds below serve either.
    QSqlQuery query = session.prepare(
        sqlite
            ? QStringLiteral("INSERT INTO zettlix_history_keep (id, days, most) VALUES (1, ?, ?) "
                             "ON CONFLICT (id) DO UPDATE SET days = excluded.days, "
                             "most = excluded.most")
            : QStringLiteral("UPDATE public.zettlix_history_keep SET days = ?, most = ?"));
    query.addBindValue(keep.days);
    query.addBindValue(keep.most);
    Session::Transaction transaction(session);
    session.exec(query);
    transaction.commit();
}

} // namespace zettlix
