#include "TopicFilter.h"

#include <algorithm>
#include <bitset>

namespace zettlix {

void TopicFilter::apply(const KeysOf& keysOf)
{
    // A search keeps a few thousand of up to hundreds of thousands of rows: a bit for each
    // kept key's low bits turns nearly every other row away before the set is asked.
    constexpr quint64 Bits = 1 << 16;
    std::bitset<Bits> maybe;
    if (m_keys)
        for (const quint64 key : *m_keys)
            maybe.set(std::size_t(key % Bits));
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat}) {
        std::vector<int>& kept = m_kept[group];
        kept.clear();
        if (!m_keys)
            continue;
        const std::vector<quint64>& keys = keysOf(group);
        for (std::size_t row = 0; row < keys.size(); ++row)
            if (maybe.test(std::size_t(keys[row] % Bits)) && m_keys->contains(keys[row]))
                kept.push_back(int(row));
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
