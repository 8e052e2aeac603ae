#pragma once

#include "Dataset.h"

#include <QSqlQuery>
#include <QStringList>

namespace zettlix {

// A table of the database. It holds only its current row and moves by key: the next
// row is the first one after the current one in the table's order. Its order is the
// primary key, or a hidden running-number column where the table has one. A
// restriction limits the table to the rows that satisfy it, for every operation.
class Table : public Dataset
{
    Q_OBJECT

public:
    // A row: what identifies it (its number, or its key exactly as stored), its values,
    // and its values exactly as stored, by which a change finds it unchanged. A field read
    // on demand holds, until it is read, only whether the row has a value there (true or
    // null), and its stored value what the engine tells of it unread (Engine::presenceOf).
    struct Row
    {
        QList<QVariant> identity;
        QList<QVariant> values;
        QList<QVariant> stored;
    };

    explicit Table(Session& session, QObject* parent = nullptr);

    void setTableName(const QString& name);
    const QString& tableName() const { return m_tableName; }
    QString baseTableName() const override { return m_tableName; }
    // The primary key: the table's order, and what findKey looks up.
    void setKeyFields(const QStringList& fields);
    // A hidden running number that orders and identifies the rows instead.
    void setRowIdColumn(const QString& column);
    void setRestriction(const QString& condition, const QVariantList& binds);

    // Moves to the row whose key fields hold these values, given as text in key order
    // (a time stamp in its regional form), also where another program stored them in a
    // form of its own. A pending change is ended first.
    bool findKey(const QStringList& values);

    QList<QVariant> currentIdentity() const { return isEmpty() ? QList<QVariant>() : m_identity; }
    bool gotoIdentity(const QList<QVariant>& identity);
    // Moves to exactly this row, as allRows() gave it: false when it is no longer there
    // as it was (SQLite gives a new row the number of a gone one).
    bool gotoRow(const Row& row);
    // Every row, in order: what a grid shows.
    QList<Row> allRows() const;
    int recordCount() const;

protected:
    void openCursor() override;
    void closeCursor() override;
    bool fetchFirst() override;
    bool fetchNext() override;
    QVariant rowValue(int fieldIndex) const override;
    bool canModify() const override { return true; }
    QList<QVariant> readRowForEdit() override;
    void writeRow(bool inserting, const QList<QVariant>& values,
                  const QList<QVariant>& original) override;
    bool deleteRow() override;
    bool refreshRow() override;

private:
    struct Condition
    {
        QString sql;
        QVariantList binds;
    };

    QList<const Field*> keyFields() const;
    QStringList orderColumns() const;
    QStringList orderParams() const;
    QString columnList() const;
    Condition identityIs(const QList<QVariant>& identity) const;
    Condition sameRow(const QList<QVariant>& identity, const QList<QVariant>& stored) const;
    Condition afterIdentity(const QList<QVariant>& identity, bool before) const;
    Condition keyMatches(const QStringList& texts) const;
    QList<Row> select(const Condition& condition, bool descending, int limit) const;
    bool moveTo(const Condition& condition, bool descending = false);
    void setCurrent(Row row);
    QList<QVariant> identityOf(const QList<QVariant>& stored) const;
    void checkWritten(const QSqlQuery& statement) const;
    bool hasFieldsOnDemand() const;
    void readOnDemand() const;

    QString m_tableName;
    QStringList m_keyFields;
    QString m_rowIdColumn;
    Condition m_restriction;
    // Fields read on demand are read into the current row on first use.
    mutable QList<QVariant> m_row;
    mutable bool m_onDemandRead = false;
    QList<QVariant> m_stored;
    QList<QVariant> m_identity;
};

} // namespace zettlix
