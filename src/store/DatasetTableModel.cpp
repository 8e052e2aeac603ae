/*
 * Shows a table from a copy of all its rows, m_rows, which reload() fetches anew whenever the data
 * source reports changed data or a changed state. Stored rows are answered from that copy; the row
 * being edited and a pending new row are read from the table's fields instead. Typing goes the
 * other way, through setData() into the table, whose signals then bring the model up to date. The
 * copy and the table are matched by row identity, not by position.
 */
#include "DatasetTableModel.h"

#include "DataSource.h"
#include "Dispatch.h"

namespace zettlix {

DatasetTableModel::DatasetTableModel(DataSource& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(&source, &DataSource::dataChanged, this, &DatasetTableModel::reload);
    connect(&source, &DataSource::stateChanged, this, &DatasetTableModel::reload);
    // A mere move leaves the rows as they are, so only the new position is passed on and nothing
    // is reloaded.
    connect(&source, &DataSource::currentChanged, this,
            [this] { Q_EMIT currentRowChanged(currentRow()); });
    reload();
}

Table* DatasetTableModel::table() const
{
    // Null when the source has no dataset or one that is not a Table; callers test for it.
    return qobject_cast<Table*>(m_source.dataSet());
}

void DatasetTableModel::reload()
{
    beginResetModel();
    // Emptied before the test, so that a closed or absent table shows no rows.
    m_rows.clear();
    if (Table* t = table(); t && t->active())
        dispatch(this, [&] { m_rows = t->allRows(); })();
    endResetModel();
    // A model reset makes views drop their current index, so the row is announced again
    // afterwards.
    Q_EMIT currentRowChanged(currentRow());
}

bool DatasetTableModel::isPendingRow(int row) const
{
    const Table* t = table();
    // The pending row follows the stored ones: with five rows in m_rows, it is row 5. rowCount()
    // and currentRow() count the same way.
    return t && t->state() == DatasetState::Insert && row == m_rows.size();
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid())
        return 0;
    const Table* t = table();
    return int(m_rows.size()) + (t && t->state() == DatasetState::Insert ? 1 : 0);
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const
{
    const Table* t = table();
    return parent.isValid() || !t ? 0 : int(t->fields().size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const
{
    const Table* t = table();
    if (!t || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Field& field = *t->fields()[std::size_t(index.column())];
    const bool current = index.row() == currentRow() && t->editing();
    // The pending row has no entry in m_rows, so it must be sorted out before the list is indexed.
    const QVariant value = isPendingRow(index.row()) || current
                               ? field.rawValue()
                               : m_rows[index.row()].values[index.column()];
    return role == Qt::EditRole ? field.textOf(value) : field.displayTextOf(value);
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const Table* t = table();
    if (!t || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_titles.value(section, t->fields()[std::size_t(section)]->fieldName());
    return section + 1;
}

bool DatasetTableModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant& value, int role)
{
    // Without a table columnCount() is 0, so titles can be set only while one is attached. They
    // are kept by column number and survive a reload.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        section < 0 || section >= columnCount())
        return false;
    m_titles.insert(section, value.toString());
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Table* t = table();
    if (!t || !index.isValid() || role != Qt::EditRole)
        return false;
    bool done = false;
    dispatch(this, [&] {
        // A pending row is not in m_rows, and setCurrentRow() would refuse it. It needs no move
        // either: the table is already in the Insert state, where edit() returns at once.
        if (!isPendingRow(index.row()))
            setCurrentRow(index.row());
        t->edit();
        t->fields()[std::size_t(index.column())]->setAsString(value.toString());
        // Reached only when no step before it threw, so a refused value makes the function return
        // false.
        done = true;
    })();
    // Announced for the whole row and after a refusal too, so the view reads the cells again and
    // shows what the table holds.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return done;
}

int DatasetTableModel::currentRow() const
{
    const Table* t = table();
    if (!t || !t->active())
        return -1;
    if (t->state() == DatasetState::Insert)
        return int(m_rows.size());
    // The table's position may have changed by other means than this grid, so the row is searched
    // by identity; -1 means that the copy does not contain it.
    const QList<QVariant> identity = t->currentIdentity();
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].identity == identity)
            return int(row);
    return -1;
}

QVariant DatasetTableModel::valueOf(int row, const QString& fieldName) const
{
    const Table* t = table();
    if (!t || row < 0 || row >= m_rows.size())
        return {};
    const auto& fields = t->fields();
    // The name must match in case, unlike in Dataset::findField(). The value comes from the copy,
    // so an edit under way does not show.
    for (std::size_t column = 0; column < fields.size(); ++column)
        if (fields[column]->fieldName() == fieldName)
            return m_rows[row].values[qsizetype(column)];
    return {};
}

QList<QVariant> DatasetTableModel::identityOf(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].identity : QList<QVariant>();
}

bool DatasetTableModel::setCurrentRow(int row)
{
    Table* t = table();
    if (!t || row < 0 || row >= m_rows.size())
        return false;
    // While the table is editing, even its own row goes on to gotoRow().
    if (row == currentRow() && !t->editing())
        return true;
    // Moving ends a pending row first, which reloads the rows: hold on to a copy.
    const Table::Row chosen = m_rows[row];
    return t->gotoRow(chosen);
}

} // namespace zettlix
