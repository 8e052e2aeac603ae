/*
 * Numbers each search from a counter shared with the worker and posts it to the worker's thread.
 * The answer comes back through done to told(), which drops it unless its number is still the
 * latest. The counter is read and written in two steps, so the calls that raise it belong on one
 * thread.
 */
#include "BackgroundSearch.h"

#include "SearchWorker.h"

namespace zettlix {

BackgroundSearch::BackgroundSearch(DatabaseLocation location, QString user, std::optional<int> most,
                                   QObject* parent)
    : QObject(parent), m_latest(std::make_shared<std::atomic<quint64>>(0))
{
    m_worker = new SearchWorker(std::move(location), std::move(user), most, m_latest);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SearchWorker::done, this, &BackgroundSearch::told);
    m_thread.setObjectName(QStringLiteral("search"));
    m_thread.start();
}

// Searches are numbered from 1, so a counter of 0 matches none still waiting.
BackgroundSearch::~BackgroundSearch()
{
    // A search under way ends first; the worker and its connection end on their thread.
    m_latest->store(0);
    m_thread.quit();
    m_thread.wait();
}

void BackgroundSearch::search(const QString& typed)
{
    const quint64 generation = m_latest->load() + 1;
    m_latest->store(generation);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, generation, typed] { worker->run(generation, typed); });
}

void BackgroundSearch::forget()
{
    m_latest->store(m_latest->load() + 1);
}

void BackgroundSearch::stop()
{
    // The count goes up first, so answers still on their way are stale; the close is queued behind
    // searches already posted.
    forget();
    QMetaObject::invokeMethod(m_worker, &SearchWorker::close);
}

void BackgroundSearch::told(quint64 generation, const QString& typed, const QList<quint64>& keys,
                            const QString& error)
{
    if (generation != m_latest->load())
        return;
    if (error.isEmpty())
        Q_EMIT found(typed, keys);
    else
        Q_EMIT failed(typed, error);
}

} // namespace zettlix
