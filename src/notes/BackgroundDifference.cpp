/*
 * Runs a comparison on the global thread pool and delivers its result through the application's
 * event loop. A shared counter numbers the requests; a newer request, forget() or the destructor
 * raises it, and a job whose number no longer matches drops out.
 */
#include "BackgroundDifference.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace zettlix {

BackgroundDifference::BackgroundDifference(Work work, QObject* parent)
    : QObject(parent), m_work(std::move(work)), m_latest(std::make_shared<std::atomic<quint64>>(0))
{}

BackgroundDifference::~BackgroundDifference()
{
    forget();
}

void BackgroundDifference::compare(const QString& before, const QString& after)
{
    // If 2 is asked while job 1 waits, job 1 finds 2 in the counter and ends without working.
    const quint64 asked = ++*m_latest;
    QPointer<BackgroundDifference> self(this);
    // A window closed meanwhile does not wait for it; what it works out is dropped.
    QThreadPool::globalInstance()->start(
        [self, latest = m_latest, work = m_work, asked, before, after] {
            if (*latest != asked)
                return;
            const QString shown = work(before, after);
            if (*latest != asked)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, latest, asked, shown] {
                    // Checked again because the counter may have moved while this call was queued.
                    if (self && *latest == asked && self->onCompared)
                        self->onCompared(shown);
                },
                Qt::QueuedConnection);
        });
}

void BackgroundDifference::forget()
{
    ++*m_latest;
}

} // namespace zettlix
