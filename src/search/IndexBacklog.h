#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace zettlix {

class Session;

// The notes that the index (SearchIndex) has still to take in: those written since, which
// the triggers queue, and on SQLite the rows whose words an older Zettlix left out. Taken in
// batch by batch, each in a transaction of its own, so that a writer never waits for more
// than one batch (on the server, never: it takes in without waiting for writers).
class IndexBacklog
{
public:
    // Notes queued; 0 where nothing queues (no index, an older Zettlix's or server's).
    static qint64 queued(Session& session);
    // What there is to take in: the notes queued, and the rows whose words the word table
    // lacks (WordIndex).
    static qint64 size(Session& session);
    // Takes the queued notes in, at most most of them, telling progress(done, total)
    // before each batch and once at the end; progress may stop it (false). Returns the
    // notes taken in. Throws where the user may not write the database.
    static qint64 catchUp(Session& session,
                          const std::function<bool(qint64 done, qint64 total)>& progress = {},
                          std::optional<qint64> most = {});

    // Notes taken in at a time, between two reports of progress.
    static constexpr int Batch = 2000;
    // On the server, where each note costs more: a stop is heard sooner.
    static constexpr int ServerBatch = 500;
};

} // namespace zettlix
