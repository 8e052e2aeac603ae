#pragma once

#include "Events.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zettlix {

class Dataset;
class Session;
class TSelfRefreshTable;

// The change watcher: its own view of the notes table refreshes itself whenever the
// table changes; a refresh that covers another session's change marks the change as
// pending, and the watcher's thread hands each pending change to the main thread,
// where OnChange runs. The thread sleeps until there is something to hand over.
//
// Created suspended: Resume() starts the thread, Terminate() asks it to stop and
// returns at once. The object frees itself when its thread has ended.
class TAenderungThread : public QThread
{
    Q_OBJECT

public:
    // Opens the watched table; throws when the database cannot be opened.
    explicit TAenderungThread(std::shared_ptr<Session> session);
    ~TAenderungThread() override;

    void Resume() { start(); }
    void Terminate();
    bool Terminated() const;

    // Set by the notes window after its own writes and on every change of the tree
    // selection. It no longer decides anything: whether a refresh is announced depends
    // only on whether another session committed a change in it.
    bool IgnoreNextChange() const { return m_ignoreNextChange; }
    void SetIgnoreNextChange(bool value) { m_ignoreNextChange = value; }

    NotifyEvent OnChange;

    TSelfRefreshTable& WatchedTable() const { return *m_watchedTable; }
    bool ChangePending() const;

    void TableRefreshed(Dataset& dataSet);
    void CallOnChange();

protected:
    void run() override; // Execute

private:
    void deliver();

    std::shared_ptr<Session> m_session;
    std::unique_ptr<TSelfRefreshTable> m_watchedTable;
    bool m_ignoreNextChange = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_changePending = false;
    bool m_terminated = false;
    bool m_delivered = false;
};

} // namespace zettlix
