#include "NoteMove.h"

#include "Errors.h"
#include "Session.h"
#include "Table.h"

namespace zettlix {

namespace {

void copyNote(const Dataset& from, Dataset& into)
{
    for (const char* name : {"Zeitmarke", "Absender", "Betref", "Notiz", "Privat"}) {
        const QString field = QLatin1String(name);
        into.fieldByName(field).setValue(from.fieldByName(field).rawValue());
    }
}

} // namespace

void moveNote(Dataset& from, Table& into)
{
    Session& session = into.session();
    // The note was gone already when it was shown.
    if (from.isEmpty())
        throw EDBEngineError::recordChanged();
    try {
        Session::Transaction transaction(session);
        session.noteWrites({from.baseTableName(), into.tableName()});
        into.insert();
        copyNote(from, into);
        into.post();
        from.remove();
        transaction.commit();
    } catch (...) {
        // The new row went with the rollback, or was never written: neither dataset may
        // stand on it or hold it pending for a later command to write.
        into.resetAfterFailure();
        from.resetAfterFailure();
        throw;
    }
}

} // namespace zettlix
