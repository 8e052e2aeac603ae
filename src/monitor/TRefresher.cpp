/*
 * Drives the self-refreshing tables from a timer and from the application's activate, deactivate
 * and idle events. Checks and probes lead the engine to report changes; a reported table enters
 * the queue through Enqueue, and ProcessPending runs the queue at idle time or on activation. The
 * queue is two parallel lists, tables and routines, which must change together at the same
 * position.
 */
#include "TRefresher.h"

#include "Application.h"
#include "Session.h"
#include "TSelfRefreshTable.h"

#include <QCoreApplication>

#include <set>

namespace zettlix {

std::unique_ptr<TRefresher> Refresher;
QList<TSelfRefreshTable*> RefreshTables;
int NextTableIndex = 0;

namespace {

// Errors of the background refresh machinery are dropped without a message.
template <typename Action>
void quietly(Action action)
{
    try {
        action();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

} // namespace

void FreeRefresher()
{
    Refresher.reset();
}

TRefresher::TRefresher()
{
    // The flag outlives the refresher, so one created after FreeRefresher does not register the
    // routine twice. Without an application object the registration is left to a later refresher.
    static bool exitRoutineRegistered = false;
    if (!exitRoutineRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(FreeRefresher);
        exitRoutineRegistered = true;
    }
    RefreshTables.clear();
    NextTableIndex = 0;
    if (Application* app = Application::instance()) {
        m_savedOnActivate = app->onActivate();
        m_savedOnDeactivate = app->onDeactivate();
        m_savedOnIdle = app->onIdle();
        app->setOnActivate([this](QObject* sender) { AppActivate(sender); });
        app->setOnDeactivate([this](QObject* sender) { AppDeactivate(sender); });
        app->setOnIdle([this](QObject* sender, bool& done) { AppIdle(sender, done); });
        // Tells the destructor that handlers were really saved; otherwise it would overwrite the
        // application's handlers with empty ones.
        m_hooked = true;
    }
    m_timer.setInterval(TimerInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { RefreshTimerProc(); });
    m_timer.start();
}

TRefresher::~TRefresher()
{
    m_timer.stop();
    RefreshTables.clear();
    m_pendingTables.clear();
    m_pendingHandlers.clear();
    if (Application* app = Application::instance(); app && m_hooked) {
        app->setOnActivate(m_savedOnActivate);
        app->setOnDeactivate(m_savedOnDeactivate);
        app->setOnIdle(m_savedOnIdle);
    }
}

void TRefresher::AddTable(TSelfRefreshTable* table)
{
    RefreshTables.append(table);
}

void TRefresher::RemoveTable(TSelfRefreshTable* table)
{
    // May run while ProcessPending is inside a routine that closes a table, which is why that loop
    // looks at its position again after each call.
    RefreshTables.removeAll(table);
    qsizetype at;
    while ((at = m_pendingTables.indexOf(table)) >= 0) {
        m_pendingTables.removeAt(at);
        m_pendingHandlers.removeAt(at);
    }
}

void TRefresher::Enqueue(TSelfRefreshTable* table, RefreshRoutine routine)
{
    // Several reports before the next idle moment cost one refresh: a queued table keeps its place
    // and its first routine.
    if (m_pendingTables.contains(table))
        return;
    m_pendingTables.append(table);
    m_pendingHandlers.append(routine);
}

void TRefresher::ProcessPending()
{
    // The position moves on only past entries that stay. With A, B and C queued and B not ready, A
    // is removed, B is kept and i becomes 1, C is removed, and B waits for the next call.
    qsizetype i = 0;
    while (i < m_pendingTables.size()) {
        TSelfRefreshTable* table = m_pendingTables[i];
        bool done = false;
        bool failed = false;
        try {
            m_pendingHandlers[i](*table, done);
        } catch (...) {
            failed = true;
        }
        // The routine may have closed tables, which takes them off the list.
        if (i >= m_pendingTables.size() || m_pendingTables[i] != table)
            continue;
        // A routine that threw leaves the queue like a finished one, so a failing refresh is not
        // repeated at every idle moment.
        if (done || failed) {
            m_pendingTables.removeAt(i);
            m_pendingHandlers.removeAt(i);
        } else {
            ++i;
        }
    }
}

void TRefresher::EngineWideCheck(Session::Check check)
{
    // Tables may share a session; the set has each session checked once, and RefreshTables is no
    // longer being walked when the checks start.
    std::set<Session*> sessions;
    for (TSelfRefreshTable* table : std::as_const(RefreshTables))
        sessions.insert(&table->session());
    for (Session* session : sessions)
        quietly([session, check] { session->checkForChanges(check); });
}

void TRefresher::CheckAllTables()
{
    EngineWideCheck(Session::Check::Now);
    // A probe may start or stop tables, so the loop walks a copy. The contains test comes first
    // because a pointer no longer listed must not be dereferenced.
    const QList<TSelfRefreshTable*> tables = RefreshTables;
    for (TSelfRefreshTable* table : tables)
        if (RefreshTables.contains(table) && table->state() == DatasetState::Browse)
            quietly([table] { table->CursorProbe(); });
    if (!m_pendingTables.isEmpty())
        ProcessPending();
}

void TRefresher::AppActivate(QObject* sender)
{
    m_appActive = true;
    CheckAllTables();
    if (m_savedOnActivate)
        m_savedOnActivate(sender);
}

void TRefresher::AppDeactivate(QObject* sender)
{
    m_appActive = false;
    if (m_savedOnDeactivate)
        m_savedOnDeactivate(sender);
}

void TRefresher::AppIdle(QObject* sender, bool& done)
{
    // The earlier handler alone decides done; nothing below changes it.
    if (m_savedOnIdle)
        m_savedOnIdle(sender, done);
    if (!m_appActive && RefreshOnlyWhenActive)
        return;
    if (!RefreshTables.isEmpty()) {
        // Takes the tables in turn: with three, 0 is followed by 1, 2 and 0 again. The remainder
        // also brings the position back into range after the list has shrunk: 4 with two tables
        // left gives 5 % 2 = 1.
        NextTableIndex = (NextTableIndex + 1) % int(RefreshTables.size());
        TSelfRefreshTable* table = RefreshTables[NextTableIndex];
        if (table->state() == DatasetState::Browse)
            quietly([table] { table->CursorProbe(); });
    }
    if (!m_pendingTables.isEmpty())
        ProcessPending();
}

void TRefresher::RefreshTimerProc()
{
    EngineWideCheck(Session::Check::WhenHinted);
}

} // namespace zettlix
