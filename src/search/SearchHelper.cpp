/*
 * Hands each search to the event loop of one thread, which opens the session, uses it and destroys
 * it. Results and exceptions travel back through a promise. Calls posted to m_context run one
 * after another in the order they were made.
 */
#include "SearchHelper.h"

#include "Session.h"

namespace zettlix {

SearchHelper::SearchHelper(DatabaseLocation location)
    : m_location(std::move(location)), m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("search part"));
    m_thread.start();
}

SearchHelper::~SearchHelper()
{
    // Must come before quit(): the session has to die on m_thread, and the blocking call needs its
    // event loop still running.
    close();
    m_thread.quit();
    m_thread.wait();
}

std::future<std::vector<quint64>> SearchHelper::find(const SearchTerms& terms, const QString& user,
                                                     std::optional<int> most, const IndexPart& part)
{
    // Shared because the posted functor must be copyable, which a promise is not.
    auto promise = std::make_shared<std::promise<std::vector<quint64>>>();
    std::future<std::vector<quint64>> result = promise->get_future();
    QMetaObject::invokeMethod(m_context, [this, promise, terms, user, most, part] {
        try {
            if (!m_session)
                m_session = std::make_unique<Session>(m_location);
            promise->set_value(NoteSearch::find(*m_session, terms, user, most, part));
        } catch (...) {
            // Opened anew by the next search.
            m_session.reset();
            promise->set_exception(std::current_exception());
        }
    });
    return result;
}

void SearchHelper::close()
{
    QMetaObject::invokeMethod(
        m_context, [this] { m_session.reset(); }, Qt::BlockingQueuedConnection);
}

} // namespace zettlix
