#pragma once

#include "DatabaseLocation.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace zettlix {

class SearchWorker;

// Searches the notes on a thread and a connection of its own, so that typing never waits
// for the database: of the searches asked, only the last one is told, and one that is
// overtaken before it starts is not run at all. The connection is opened by the first
// search and closed by stop().
class BackgroundSearch : public QObject
{
    Q_OBJECT

public:
    // most: no more notes than this a search (NoteSearch::find).
    BackgroundSearch(DatabaseLocation location, QString user, std::optional<int> most = {},
                     QObject* parent = nullptr);
    ~BackgroundSearch() override;

    void search(const QString& typed);
    // No result of the searches asked so far will come; stop() closes the connection too.
    void forget();
    void stop();

Q_SIGNALS:
    // The keys (NoteKey) of the notes that hold every term typed.
    void found(const QString& typed, const QList<quint64>& keys);
    void failed(const QString& typed, const QString& message);

private:
    void told(quint64 generation, const QString& typed, const QList<quint64>& keys,
              const QString& error);

    QThread m_thread;
    SearchWorker* m_worker = nullptr; // lives on m_thread
    std::shared_ptr<std::atomic<quint64>> m_latest;
};

} // namespace zettlix
