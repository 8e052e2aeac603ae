/*
 * Hands out prepared statements by their SQL text: a new generation drops the old ones before the
 * lookup, and a statement found again is finished before it is returned.
 */
#include "StatementCache.h"

namespace zettlix {

QSqlQuery& StatementCache::get(const QString& sql, int generation,
                               const std::function<QSqlQuery()>& prepare)
{
    if (generation != m_generation) {
        clear();
        m_generation = generation;
    }
    const auto kept = m_statements.find(sql);
    if (kept != m_statements.end()) {
        kept->finish();
        return *kept;
    }
    if (m_statements.size() >= Capacity)
        clear();
    return *m_statements.insert(sql, prepare());
}

void StatementCache::clear()
{
    m_statements.clear();
}

} // namespace zettlix
