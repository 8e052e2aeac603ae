#include "PartedSearch.h"

#include "NoteSearch.h"
#include "SearchHelper.h"
#include "SearchIndex.h"
#include "SearchTerms.h"

#include <QThread>

#include <algorithm>
#include <unordered_set>

namespace zettlix {

PartedSearch::PartedSearch(DatabaseLocation location, int helpers, qint64 leastPart)
    : m_leastPart(std::max<qint64>(leastPart, 1))
{
    for (int i = 0; i < helpers; ++i)
        m_helpers.push_back(std::make_unique<SearchHelper>(location));
}

PartedSearch::~PartedSearch() = default;

int PartedSearch::helpersHere()
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

std::vector<quint64> PartedSearch::find(Session& session, const SearchTerms& terms,
                                        const QString& user, std::optional<int> most)
{
    const qint64 rows = SearchIndex::lastRow(session);
    const qint64 parts =
        std::min<qint64>(qint64(m_helpers.size()) + 1, std::max<qint64>(rows / m_leastPart, 1));
    if (parts == 1)
        return NoteSearch::find(session, terms, user, most);
    // Rows written after lastRow was read fall into the last part; queued notes into the
    // first, which the caller's session reads.
    const auto partOf = [&](qint64 i) {
        IndexPart part;
        if (i > 0)
            part.first = rows * i / parts + 1;
        if (i < parts - 1)
            part.last = rows * (i + 1) / parts;
        part.queued = i == 0;
        return part;
    };
    std::vector<std::future<std::vector<quint64>>> others;
    for (qint64 i = 1; i < parts; ++i)
        others.push_back(m_helpers[std::size_t(i - 1)]->find(terms, user, most, partOf(i)));
    std::vector<quint64> keys = NoteSearch::find(session, terms, user, most, partOf(0));
    // Each part read the database as it was when it began: a note written between two
    // beginnings may be in both.
    std::unordered_set<quint64> seen(keys.begin(), keys.end());
    for (auto& other : others)
        for (const quint64 key : other.get())
            if (seen.insert(key).second)
                keys.push_back(key);
    if (most && keys.size() > std::size_t(*most))
        keys.resize(std::size_t(*most));
    return keys;
}

void PartedSearch::close()
{
    for (const auto& helper : m_helpers)
        helper->close();
}

} // namespace zettlix
