#pragma once

#include "Events.h"
#include "Session.h"

#include <QList>
#include <QTimer>

#include <memory>

namespace zettlix {

class TSelfRefreshTable;

using RefreshRoutine = void (*)(TSelfRefreshTable& table, bool& done);

// The scheduler of the self-refreshing tables. It makes the engine check for changes
// once a second, probes one table at every idle moment of the main thread and all of
// them when the application becomes active; tables the engine reports as changed are
// refreshed at the next idle moment or activation. It hooks the application's idle,
// activate and deactivate events, calling the handlers it found, and puts them back
// when it goes.
class TRefresher
{
public:
    static constexpr int TimerInterval = 1000;

    TRefresher();
    ~TRefresher();
    TRefresher(const TRefresher&) = delete;
    TRefresher& operator=(const TRefresher&) = delete;

    void AddTable(TSelfRefreshTable* table);
    void RemoveTable(TSelfRefreshTable* table);
    void Enqueue(TSelfRefreshTable* table, RefreshRoutine routine);
    void ProcessPending();
    void CheckAllTables();

    void AppActivate(QObject* sender);
    void AppDeactivate(QObject* sender);
    void AppIdle(QObject* sender, bool& done);

    // The timer routine: the engine-wide check, nothing else.
    void RefreshTimerProc();

    const QList<TSelfRefreshTable*>& PendingTables() const { return m_pendingTables; }
    bool AppActive() const { return m_appActive; }

private:
    void EngineWideCheck(Session::Check check);

    NotifyEvent m_savedOnActivate;
    NotifyEvent m_savedOnDeactivate;
    IdleEvent m_savedOnIdle;
    QList<TSelfRefreshTable*> m_pendingTables;
    QList<RefreshRoutine> m_pendingHandlers;
    QTimer m_timer;
    bool m_appActive = true;
    bool m_hooked = false;
};

// The single refresher: created by the first table that starts refreshing itself, freed
// at program end by FreeRefresher.
extern std::unique_ptr<TRefresher> Refresher;
// Every table whose self-refresh is started, in the order of starting.
extern QList<TSelfRefreshTable*> RefreshTables;
// The position in RefreshTables that the last idle probe served.
extern int NextTableIndex;
// Idle probing goes on while the application is inactive.
inline constexpr bool RefreshOnlyWhenActive = false;

void FreeRefresher();

} // namespace zettlix
