#pragma once

#include "DatabaseLocation.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

namespace zettlix {

class PartedSearch;
class Session;

// The searching side of BackgroundSearch, on its thread: runs a search unless a later one
// was asked meanwhile, on a session that it opens when first needed. Between searches it
// takes the notes written since into the index, a few at a time, until none is left.
class SearchWorker : public QObject
{
    Q_OBJECT

public:
    SearchWorker(DatabaseLocation location, QString user, std::optional<int> most,
                 std::shared_ptr<const std::atomic<quint64>> latest);
    ~SearchWorker() override;

    void run(quint64 generation, const QString& typed);
    static constexpr int TimeoutMs = 15000;
    void close();
    // Notes taken into the index at a time between two searches: a search asked meanwhile
    // waits for no more.
    static constexpr int IndexedAtOnce = 100;
    // On the server, where a note costs more.
    static constexpr int IndexedAtOnceOnServer = 20;

Q_SIGNALS:
    // error is empty when the search succeeded.
    void done(quint64 generation, const QString& typed, const QList<quint64>& keys,
              const QString& error);

private:
    void indexSome();

    const DatabaseLocation m_location;
    const QString m_user;
    const std::optional<int> m_most;
    const std::shared_ptr<const std::atomic<quint64>> m_latest;
    std::unique_ptr<Session> m_session;
    // On SQLite, the threads that search a large index's other parts.
    std::unique_ptr<PartedSearch> m_parted;
    // Whether the index takes notes in through this session: not where the user may not
    // write, nor after a failure, until the session is opened again.
    bool m_indexing = false;
    bool m_onServer = false;
};

} // namespace zettlix
