#pragma once

#include "DatabaseLocation.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zettlix {

class SearchHelper;
class SearchTerms;
class Session;

// Searches a large SQLite database's index in parts at once, the first on the caller's
// session and each other on a thread and a connection of its own: a term of common
// letters, which the trigram table answers slowly, is found in the time of one part. Any
// other search (PostgreSQL, a small index, none) is NoteSearch::find's alone.
class PartedSearch
{
public:
    // helpers: threads besides the caller's; leastPart: the fewest rows of the trigram
    // table a part is worth.
    PartedSearch(DatabaseLocation location, int helpers = helpersHere(),
                 qint64 leastPart = LeastPart);
    ~PartedSearch();
    PartedSearch(const PartedSearch&) = delete;
    PartedSearch& operator=(const PartedSearch&) = delete;

    // As NoteSearch::find: every note found once, at most `most`.
    std::vector<quint64> find(Session& session, const SearchTerms& terms, const QString& user,
                              std::optional<int> most = {});
    // Closes the helpers' connections; the next search opens them again.
    void close();

    static constexpr qint64 LeastPart = 40000;
    // One helper for every processor but the caller's, up to three.
    static int helpersHere();

private:
    const qint64 m_leastPart;
    std::vector<std::unique_ptr<SearchHelper>> m_helpers;
};

} // namespace zettlix
