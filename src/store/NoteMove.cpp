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

// Views of a dataset hear of the move once it is stored or undone: read inside the
// transaction, they would hold its locks longer, and an error of theirs would reach the
// user while the move goes on.
class ViewsHeldBack
{
public:
    explicit ViewsHeldBack(Dataset& dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ViewsHeldBack() { m_dataset.enableControls(); }
    ViewsHeldBack(const ViewsHeldBack&) = delete;
    ViewsHeldBack& operator=(const ViewsHeldBack&) = delete;

private:
    Dataset& m_dataset;
};

} // namespace

void moveNote(Dataset& from, Table& into)
{
    Session& session = into.session();
    // The note was gone already when it was shown.
    if (from.isEmpty())
        throw EDBEngineError::recordChanged();
    const ViewsHeldBack fromViews(from);
    const ViewsHeldBack intoViews(into);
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
