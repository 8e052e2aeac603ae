#pragma once

#include "Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace zettlix {

class DataSource;

// The rows of a table behind a data source, for a grid: one column per field, titled
// with the field name unless the grid's owner gives a title of its own. The current row of the grid
// is the table's current row; a pending new row shows as the last row. Typing into a cell edits the
// table, whose refusal goes to the application's exception handler.
class DatasetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DatasetTableModel(DataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Titles a column in the user's language; the field name stays what the data knows.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The row of the table's current row, or -1.
    int currentRow() const;
    // A stored row's value of a field as the table holds it; nothing for a pending row.
    QVariant valueOf(int row, const QString& fieldName) const;
    // What identifies the row in the table (its number in the bin), or nothing.
    QList<QVariant> identityOf(int row) const;
    // Moves the table to a row; false when it is no longer there.
    bool setCurrentRow(int row);
    void reload();

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    Table* table() const;
    bool isPendingRow(int row) const;

    DataSource& m_source;
    QList<Table::Row> m_rows;
    QHash<int, QString> m_titles;
};

} // namespace zettlix
