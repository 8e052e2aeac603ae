#pragma once

#include "Table.h"

#include <memory>

namespace zettlix {

class TBDERefreshCallback;
struct TableChange;

// A table that refreshes itself when the engine reports a change of the table behind
// it. The report only queues the table with the refresher; the refresh runs at the next
// idle moment or activation, between BeforeRefresh and AfterRefresh.
class TSelfRefreshTable : public Table
{
    Q_OBJECT

public:
    explicit TSelfRefreshTable(Session& session, QObject* owner = nullptr);
    ~TSelfRefreshTable() override;

    bool SelfRefreshEnabled() const { return m_selfRefreshEnabled; }
    void SetSelfRefreshEnabled(bool value);

    DatasetEvent BeforeRefresh;
    DatasetEvent AfterRefresh;

    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void StartSelfRefresh();
    virtual void StopSelfRefresh();
    // The engine's report of a change: queues this table.
    void TableChanged(const TableChange& change);
    // The refresh under way (or the last one) covers a change that another session
    // committed: own writes alone never set this.
    bool RefreshHasForeignChange() const { return m_refreshHasForeignChange; }
    // The cheap probe through which the engine notices a change of this table.
    virtual void CursorProbe();
    bool SelfRefreshStarted() const { return m_refreshCallback != nullptr; }

    // Refreshes, when the refresher finds the table browsing.
    void RefreshNow();

protected:
    void doAfterOpen() override;
    void doBeforeClose() override;

private:
    bool m_selfRefreshEnabled = true;
    bool m_foreignChangePending = false;
    bool m_refreshHasForeignChange = false;
    std::unique_ptr<TBDERefreshCallback> m_refreshCallback;
};

// The refresh routine of a queued table: refreshes it when it is browsing (Done true),
// leaves it queued otherwise (Done false).
void RefreshIfBrowsing(TSelfRefreshTable& table, bool& done);

} // namespace zettlix
