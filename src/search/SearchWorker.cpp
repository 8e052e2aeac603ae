#include "SearchWorker.h"

#include "Exception.h"
#include "IndexBacklog.h"
#include "NoteSearch.h"
#include "PartedSearch.h"
#include "SearchIndex.h"
#include "SearchTerms.h"
#include "Session.h"
#include "SqlHelpers.h"

namespace zettlix {

SearchWorker::SearchWorker(DatabaseLocation location, QString user, std::optional<int> most,
                           std::shared_ptr<const std::atomic<quint64>> latest)
    : m_location(std::move(location)), m_user(std::move(user)), m_most(most),
      m_latest(std::move(latest))
{}

SearchWorker::~SearchWorker() = default;

void SearchWorker::run(quint64 generation, const QString& typed)
{
    if (generation != m_latest->load())
        return;
    QList<quint64> keys;
    QString error;
    try {
        if (!m_session) {
            m_session = std::make_unique<Session>(m_location);
            // A search the server cannot answer soon ends with a message, and the window
            // that waits for it when it closes does not wait long.
            if (sql::onPostgres(*m_session))
                m_session->execSql(QStringLiteral("SET statement_timeout = %1").arg(TimeoutMs));
            m_onServer = sql::onPostgres(*m_session);
            m_indexing = !m_onServer || SearchIndex::queues(*m_session);
            if (!m_onServer && !m_parted)
                m_parted = std::make_unique<PartedSearch>(m_location);
        }
        const SearchTerms terms = SearchTerms::parse(typed);
        const std::vector<quint64> found =
            m_parted ? m_parted->find(*m_session, terms, m_user, m_most)
                     : NoteSearch::find(*m_session, terms, m_user, m_most);
        keys = QList<quint64>(found.begin(), found.end());
    } catch (const std::exception& e) {
        error = exceptionMessage(e);
        // Opened anew by the next search: the server may be back by then.
        m_session.reset();
        if (m_parted)
            m_parted->close();
    }
    Q_EMIT done(generation, typed, keys, error);
    indexSome();
}

void SearchWorker::indexSome()
{
    if (!m_session || !m_indexing)
        return;
    try {
        if (IndexBacklog::catchUp(*m_session, {},
                                  m_onServer ? IndexedAtOnceOnServer : IndexedAtOnce) == 0)
            return;
    } catch (const std::exception& e) {
        // Searching reads the notes not taken in; another Zettlix may take them in.
        qInfo("The search index was not brought up to date: %s",
              qUtf8Printable(exceptionMessage(e)));
        m_indexing = false;
        return;
    }
    // After the searches asked meanwhile.
    QMetaObject::invokeMethod(this, &SearchWorker::indexSome, Qt::QueuedConnection);
}

void SearchWorker::close()
{
    m_session.reset();
    if (m_parted)
        m_parted->close();
    m_indexing = false;
}

} // namespace zettlix
