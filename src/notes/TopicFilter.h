#pragma once

#include "TopicRows.h"

#include <array>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace zettlix {

// Which notes of the topic rows a search leaves in the tree: none is left out while no
// search is on. The rows keep their places; the tree's rows of a group are the kept ones in
// their order, and this maps between the two.
class TopicFilter
{
public:
    using Keys = std::unordered_set<quint64>;
    // The keys of a group's rows, in their order.
    using KeysOf = std::function<const std::vector<quint64>&(TopicRows::Group group)>;

    bool active() const { return m_keys.has_value(); }
    const std::optional<Keys>& keys() const { return m_keys; }
    void set(std::optional<Keys> keys) { m_keys = std::move(keys); }

    // Which rows are kept, after the rows or the keys changed.
    void apply(const KeysOf& keysOf);

    int count(const TopicRows& rows, TopicRows::Group group) const;
    // A row of the tree as a row of the rows, and back (-1: not in the tree).
    int rowOf(TopicRows::Group group, int shown) const;
    int shownOf(TopicRows::Group group, int row) const;

private:
    std::optional<Keys> m_keys;
    std::array<std::vector<int>, TopicRows::GroupCount> m_kept;
};

} // namespace zettlix
