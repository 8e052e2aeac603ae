#include "TopicFilter.h"

#include <algorithm>

namespace zettlix {

void TopicFilter::apply(const TopicRows& rows, const KeyOf& keyOf)
{
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat}) {
        std::vector<int>& kept = m_kept[group];
        kept.clear();
        if (!m_keys)
            continue;
        for (int row = 0; row < rows.count(group); ++row)
            if (m_keys->contains(keyOf(group, row)))
                kept.push_back(row);
    }
}

int TopicFilter::count(const TopicRows& rows, TopicRows::Group group) const
{
    return m_keys ? int(m_kept[group].size()) : rows.count(group);
}

int TopicFilter::rowOf(TopicRows::Group group, int shown) const
{
    if (!m_keys)
        return shown;
    const std::vector<int>& kept = m_kept[group];
    return shown >= 0 && std::size_t(shown) < kept.size() ? kept[std::size_t(shown)] : -1;
}

int TopicFilter::shownOf(TopicRows::Group group, int row) const
{
    if (!m_keys)
        return row;
    const std::vector<int>& kept = m_kept[group];
    const auto at = std::lower_bound(kept.begin(), kept.end(), row);
    return at != kept.end() && *at == row ? int(at - kept.begin()) : -1;
}

} // namespace zettlix
