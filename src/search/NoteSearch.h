#pragma once

#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace zettlix {

class SearchTerms;
class Session;

// A part of SQLite's index: the notes whose rows there are numbered first to last
// (SearchIndex::lastRow), and with `queued` those not taken in yet. A search that the index
// cannot answer reads every note in the part with `queued` alone.
struct IndexPart
{
    qint64 first = std::numeric_limits<qint64>::min();
    qint64 last = std::numeric_limits<qint64>::max();
    bool queued = true;
};

// Finds the notes that a user may see (the public ones and the user's own private ones)
// and that hold every term of a search in their subject, sender or text: as their keys
// (NoteKey), by the index where the database has one.
class NoteSearch
{
public:
    // At most `most` notes where it is given: a search stops there, so that a term in
    // nearly every note costs no more than one in a few.
    static std::vector<quint64> find(Session& session, const SearchTerms& terms,
                                     const QString& user, std::optional<int> most = {},
                                     const IndexPart& part = {});
    // The same by reading every note: where there is no index, and the floor of the
    // benchmarks.
    static std::vector<quint64> scan(Session& session, const SearchTerms& terms,
                                     const QString& user, std::optional<int> most = {});

    // Terms shorter than this have no trigram of their own: the index cannot find them,
    // only test the notes it found by the longer ones.
    static constexpr int IndexedLength = 3;
    // Whether a term has a trigram of its own: three characters, not UTF-16 units.
    static bool indexable(const QString& term);
};

} // namespace zettlix
