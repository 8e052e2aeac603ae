/*
 * Ties a table's opening and closing to the refresher and carries out its refreshes. Opening
 * registers for change reports and joins the refresher's list; a report reaches TableChanged,
 * which queues the table, and the refresher later calls RefreshIfBrowsing, which leads to
 * RefreshNow. Whether another session made a change is remembered from the report until a refresh
 * has covered it.
 */
#include "TSelfRefreshTable.h"

#include "Session.h"
#include "TBDERefreshCallback.h"
#include "TRefresher.h"

namespace zettlix {

TSelfRefreshTable::TSelfRefreshTable(Session& session, QObject* owner) : Table(session, owner) {}

TSelfRefreshTable::~TSelfRefreshTable()
{
    // Done here because virtual calls from Table's destructor would no longer reach this class's
    // overrides.
    StopSelfRefresh();
    close();
}

void TSelfRefreshTable::SetSelfRefreshEnabled(bool value)
{
    if (value == m_selfRefreshEnabled)
        return;
    m_selfRefreshEnabled = value;
    if (value)
        StartSelfRefresh();
    else
        StopSelfRefresh();
}

void TSelfRefreshTable::doAfterOpen()
{
    StartSelfRefresh();
    Table::doAfterOpen();
}

void TSelfRefreshTable::doBeforeClose()
{
    StopSelfRefresh();
    Table::doBeforeClose();
}

void TSelfRefreshTable::DoBeforeRefresh()
{
    if (BeforeRefresh)
        BeforeRefresh(*this);
}

void TSelfRefreshTable::DoAfterRefresh()
{
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TSelfRefreshTable::StartSelfRefresh()
{
    if (m_refreshCallback || !m_selfRefreshEnabled)
        return;
    if (!Refresher)
        Refresher = std::make_unique<TRefresher>();
    try {
        // Registration comes before AddTable, so a table whose registration fails is never listed.
        m_refreshCallback = std::make_unique<TBDERefreshCallback>(*this);
    } catch (const std::exception&) {
        return; // no self-refresh for this table, and no message
    }
    Refresher->AddTable(this);
}

void TSelfRefreshTable::StopSelfRefresh()
{
    if (!Refresher || !m_refreshCallback)
        return;
    // The registration ends first, so no report can queue the table again once RemoveTable has
    // taken it out.
    m_refreshCallback.reset();
    Refresher->RemoveTable(this);
}

void TSelfRefreshTable::TableChanged(const TableChange& change)
{
    // An own write reported after a foreign one must not wipe out the mark.
    m_foreignChangePending = m_foreignChangePending || change.foreign;
    if (Refresher)
        Refresher->Enqueue(this, RefreshIfBrowsing);
}

void TSelfRefreshTable::CursorProbe()
{
    session().probe(tableName());
}

void TSelfRefreshTable::RefreshNow()
{
    disableControls();
    try {
        DoBeforeRefresh();
        refresh();
        // What the refresh covers is taken only once it has happened: a failed refresh
        // leaves a foreign change for the next one.
        m_refreshHasForeignChange = m_foreignChangePending;
        m_foreignChangePending = false;
        // Called after the flags are settled, so a handler can ask RefreshHasForeignChange about
        // this very refresh.
        DoAfterRefresh();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void RefreshIfBrowsing(TSelfRefreshTable& table, bool& done)
{
    // A table being edited, for instance, stays queued and is refreshed once it is browsing again.
    if (table.state() != DatasetState::Browse) {
        done = false;
        return;
    }
    done = true;
    table.RefreshNow();
}

} // namespace zettlix
