#include "TAenderungThread.h"

#include "Dispatch.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TSelfRefreshTable.h"

#include <QCoreApplication>

namespace zettlix {

TAenderungThread::TAenderungThread(std::shared_ptr<Session> session)
    : QThread(QCoreApplication::instance()), m_session(std::move(session))
{
    setObjectName(QStringLiteral("AenderungThread"));
    m_watchedTable = std::make_unique<TSelfRefreshTable>(*m_session);
    m_watchedTable->setObjectName(QStringLiteral("WatchedTable"));
    m_watchedTable->setTableName(QStringLiteral("notiz"));
    const QStringList key{QStringLiteral("Zeitmarke"), QStringLiteral("Absender"),
                          QStringLiteral("Betref")};
    m_watchedTable->setKeyFields(key);
    m_watchedTable->addField({key[0], FieldType::DateTime, 0, true});
    m_watchedTable->addField({key[1], FieldType::String, AbsenderSize, true});
    m_watchedTable->addField({key[2], FieldType::String, BetrefSize, true});
    m_watchedTable->AfterRefresh = [this](Dataset& dataSet) { TableRefreshed(dataSet); };
    m_watchedTable->open();
    // Frees itself once its thread has ended (FreeOnTerminate).
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TAenderungThread::~TAenderungThread()
{
    // Only at program end can the thread still run here: let it finish first.
    Terminate();
    wait();
}

void TAenderungThread::Terminate()
{
    std::lock_guard lock(m_mutex);
    m_terminated = true;
    m_wake.notify_all();
}

bool TAenderungThread::Terminated() const
{
    std::lock_guard lock(m_mutex);
    return m_terminated;
}

bool TAenderungThread::ChangePending() const
{
    std::lock_guard lock(m_mutex);
    return m_changePending;
}

void TAenderungThread::TableRefreshed(Dataset&)
{
    if (m_watchedTable->RefreshHasForeignChange()) {
        std::lock_guard lock(m_mutex);
        m_changePending = true;
        m_wake.notify_all();
    }
    m_ignoreNextChange = false;
}

void TAenderungThread::CallOnChange()
{
    if (OnChange)
        OnChange(this);
}

void TAenderungThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_changePending || m_terminated; });
        if (m_terminated)
            return;
        // The mark is taken before the delivery: a change marked during it is delivered
        // afterwards.
        m_changePending = false;
        m_delivered = false;
        lock.unlock();
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
        lock.lock();
        // Like a synchronised call: wait until the main thread has run OnChange (a
        // message box it shows holds the watcher here), or until asked to stop.
        m_wake.wait(lock, [this] { return m_delivered || m_terminated; });
        if (m_terminated)
            return;
    }
}

void TAenderungThread::deliver()
{
    // Runs in the main thread. After Terminate nothing reaches the tray form, which may
    // be gone already.
    if (!Terminated())
        dispatch(this, [this] { CallOnChange(); })();
    std::lock_guard lock(m_mutex);
    m_delivered = true;
    m_wake.notify_all();
}

} // namespace zettlix
