#pragma once

#include "Dataset.h"

#include <QSqlQuery>

namespace zettlix {

// A typed parameter of a query, addressed by its position in the statement.
class Param
{
public:
    explicit Param(FieldType type);

    FieldType type() const { return m_type; }
    const QVariant& value() const { return m_value; }
    void setAsString(const QString& text);
    void setAsDateTime(const QDateTime& value);
    void setAsBoolean(bool value);

private:
    FieldType m_type;
    QVariant m_value;
};

// A query: a statement with positional parameters ("?"), prepared once and opened many
// times. A unidirectional query streams its rows and ends its statement at the last row;
// any other query reads its rows at open. A live query can delete its current row, which
// deletes the row of its table; it reads its columns as Engine::storedColumn gives them.
class Query : public Dataset
{
    Q_OBJECT

public:
    explicit Query(Session& session, QObject* parent = nullptr);

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    Param& addParam(FieldType type);
    Param& param(int position);
    int paramCount() const { return int(m_params.size()); }

    void prepare();
    void unprepare();
    bool prepared() const { return m_prepared; }

    void setUnidirectional(bool unidirectional) { m_unidirectional = unidirectional; }
    bool unidirectional() const { return m_unidirectional; }
    // Rows come from this table, and deleting one deletes it there.
    void setLiveTable(const QString& table) { m_liveTable = table; }
    QString baseTableName() const override { return m_liveTable; }

protected:
    void openCursor() override;
    void closeCursor() override;
    bool fetchFirst() override;
    bool fetchNext() override;
    QVariant rowValue(int fieldIndex) const override;
    bool canModify() const override { return false; }
    bool canDelete() const override { return !m_liveTable.isEmpty(); }
    bool deleteRow() override;
    bool refreshRow() override;

private:
    void execute();
    void mapColumns();
    void readRow();

    QString m_sql;
    std::vector<Param> m_params;
    QSqlQuery m_query;
    bool m_prepared = false;
    int m_preparedGeneration = 0;
    bool m_unidirectional = false;
    bool m_streamStarted = false;
    QString m_liveTable;
    std::vector<int> m_columns; // field index -> column of the result, -1 for calculated
    QList<QList<QVariant>> m_rows;
    QList<QList<QVariant>> m_stored; // the rows exactly as stored, for the live delete
    qsizetype m_position = -1;
};

} // namespace zettlix
