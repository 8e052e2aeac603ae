#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <functional>

namespace zettlix {

// The statements a connection runs again and again, each prepared once. SQLite compiles
// every trigger of a table into each statement that writes to it: prepared anew, a
// save of a note cost three times what it costs run again.
class StatementCache
{
public:
    // The statement of this text, prepared by `prepare` where there is none of this
    // connection (`generation`), its last use finished: ready for new values. Valid until
    // the next call. At most Capacity are kept; beyond, all are prepared anew.
    QSqlQuery& get(const QString& sql, int generation, const std::function<QSqlQuery()>& prepare);
    // Before the connection is removed: a statement must not outlive it.
    void clear();

    static constexpr qsizetype Capacity = 32;

private:
    QHash<QString, QSqlQuery> m_statements;
    int m_generation = -1;
};

} // namespace zettlix
