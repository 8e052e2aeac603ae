#include "BinMarksModel.h"

#include "ChangeJournal.h"
#include "DatasetTableModel.h"
#include "TopicMarks.h"

#include <QDateTime>
#include <QFont>

namespace zettlix {

BinMarksModel::BinMarksModel(DatasetTableModel& rows, TopicMarks& marks, QObject* parent)
    : QIdentityProxyModel(parent), m_rows(rows), m_marks(marks)
{
    setSourceModel(&rows);
    connect(this, &QAbstractItemModel::modelReset, this, &BinMarksModel::recount);
    connect(this, &QAbstractItemModel::rowsInserted, this, &BinMarksModel::recount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &BinMarksModel::recount);
    recount();
}

QString BinMarksModel::keyOf(int row) const
{
    const QVariant stamp = m_rows.valueOf(row, QStringLiteral("Zeitmarke"));
    if (!stamp.isValid())
        return {};
    const QString absender = m_rows.valueOf(row, QStringLiteral("Absender")).toString();
    const QString betref = m_rows.valueOf(row, QStringLiteral("Betref")).toString();
    return stamp.typeId() == QMetaType::QDateTime
               ? ChangeJournal::keyOf(stamp.toDateTime(), absender, betref)
               : ChangeJournal::keyOf(stamp.toString(), absender, betref);
}

QVariant BinMarksModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::FontRole && role != Qt::ToolTipRole && role != Qt::DecorationRole)
        return QIdentityProxyModel::data(index, role);
    if (m_count == 0 || (role == Qt::DecorationRole && index.column() != 0))
        return QIdentityProxyModel::data(index, role);
    const JournalEntry* mark = m_marks.deletionOf(keyOf(index.row()));
    if (!mark)
        return QIdentityProxyModel::data(index, role);
    if (role == Qt::ToolTipRole)
        return TopicMarks::hintOf(*mark);
    if (role == Qt::DecorationRole)
        return TopicMarks::markImage();
    QFont font;
    font.setBold(true);
    return font;
}

void BinMarksModel::clear(int row)
{
    const QString key = keyOf(row);
    if (!m_marks.deletionOf(key))
        return;
    m_marks.clearDeletion(key);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    recount();
}

void BinMarksModel::refresh()
{
    recount();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void BinMarksModel::recount()
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += m_marks.deletionOf(keyOf(row)) != nullptr;
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged(m_count);
}

} // namespace zettlix
