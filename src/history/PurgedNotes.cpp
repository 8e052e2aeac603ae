/*
 * Lists the notes whose last kept version is a deletion, and writes one of them back into notiz.
 * The listing and the SQLite insert share one condition, StillPurged, so a note listed a while ago
 * is tested again at the moment it is brought back. That condition names its version row v, and a
 * query that takes it in must use the same alias.
 */
#include "PurgedNotes.h"

#include "DatabaseLocation.h"
#include "Errors.h"
#include "Session.h"
#include "StoredTime.h"

#include <QSqlQuery>
#include <QVariant>

namespace zettlix {

namespace {

bool onPostgres(const Session& session)
{
    return session.location().kind == DatabaseLocation::Kind::Postgres;
}

// A version that is its note's last, of a deletion, and whose key no note and no bin row
// holds; the same test guards the server's function.
const char* const StillPurged =
    R"(v.kind = 'deleted'
       AND NOT EXISTS (SELECT 1 FROM zettlix_versions w
                       WHERE w."Absender" = v."Absender" AND w."Zeitmarke" = v."Zeitmarke"
                         AND w.id > v.id
                         AND (w."Betref" = v."Betref" OR w.renamed_from = v."Betref"))
       AND NOT EXISTS (SELECT 1 FROM notiz n WHERE n."Zeitmarke" = v."Zeitmarke"
                         AND n."Absender" = v."Absender" AND n."Betref" = v."Betref")
       AND NOT EXISTS (SELECT 1 FROM no_loe b WHERE b."Zeitmarke" = v."Zeitmarke"
                         AND b."Absender" = v."Absender" AND b."Betref" = v."Betref"))";

} // namespace

// A deletion counts only while nothing later touches its key. If version 5 deleted a note and
// version 9 has the same sender, time and subject, or was renamed from that subject, version 5 is
// left out.
std::vector<PurgedNote> PurgedNotes::all(Session& session, const QString& user, int most)
{
    // Only the fixed condition is put into the text of the statement; user and limit are bound, in
    // the order of their question marks.
    QSqlQuery query = session.prepare(
        QStringLiteral(R"(SELECT v.id, CAST(v."Zeitmarke" AS TEXT), v."Absender", v."Betref",
                                 v."Notiz", v."Privat", CAST(v.at AS TEXT), v.who
                          FROM zettlix_versions v
                          WHERE ((v."Absender" = ? AND v."Privat" <> FALSE) OR v."Privat" = FALSE)
                            AND %1
                          ORDER BY v.id DESC LIMIT ?)")
            .arg(QLatin1String(StillPurged)));
    // The rows are read once from top to bottom, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    query.addBindValue(user);
    query.addBindValue(most);
    session.exec(query);
    std::vector<PurgedNote> notes;
    while (query.next())
        notes.push_back({query.value(0).toLongLong(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toString(), query.value(5).toBool(),
                         storedUtc(query.value(6).toString()), query.value(7).toString()});
    return notes;
}

bool PurgedNotes::bringBack(Session& session, const PurgedNote& note)
{
    Session::Transaction transaction(session);
    session.noteWrites({QStringLiteral("notiz")});
    // On the server a member may not write another's note: its function checks what the
    // user may bring back, and writes it.
    QSqlQuery query = session.prepare(
        onPostgres(session)
            ? QStringLiteral("SELECT public.zettlix_bring_back(?)")
            : QStringLiteral(
                  R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                     SELECT "Zeitmarke", "Absender", "Betref", "Notiz", "Privat"
                     FROM zettlix_versions v WHERE v.id = ? AND %1)")
                  .arg(QLatin1String(StillPurged)));
    // Only the version's number is used: the text and key written back come from the database, not
    // from the other fields of the caller's note.
    query.addBindValue(note.version);
    session.exec(query);
    // The server's function answers with a boolean row that has to be fetched. The SQLite insert
    // returns no row, so there the count of rows written tells whether the condition still held.
    const bool back = onPostgres(session) ? query.next() && query.value(0).toBool()
                                          : query.numRowsAffected() == 1;
    transaction.commit();
    return back;
}

} // namespace zettlix
