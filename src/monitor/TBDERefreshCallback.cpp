/*
 * Passes each change the session reports for this table's name to TableChanged; the captured
 * reference requires the table to outlive the registration.
 */
#include "TBDERefreshCallback.h"

#include "TSelfRefreshTable.h"

namespace zettlix {

TBDERefreshCallback::TBDERefreshCallback(TSelfRefreshTable& table)
    : m_watch(table.session().watchTable(
          table.tableName(), [&table](const TableChange& change) { table.TableChanged(change); }))
{}

} // namespace zettlix
