/*
 * Lays deletion marks over the rows of a table model: bold text, a tooltip, and an image in the
 * first column. A row is matched to its mark by a key made from Zeitmarke, Absender and Betref, so
 * marks follow the notes and not the row numbers. m_count holds the number of marked rows and lets
 * data() and nextMarked() skip the search when it is 0, so it must be recounted whenever rows or
 * marks change.
 */
#include "BinMarksModel.h"

#include "DatasetTableModel.h"
#include "NoteKey.h"
#include "TopicMarks.h"
#include "TopicRows.h"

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

std::optional<quint64> BinMarksModel::keyOf(int row) const
{
    const QVariant stamp = m_rows.valueOf(row, QStringLiteral("Zeitmarke"));
    // A row without a time has no key and therefore counts as unmarked.
    if (!stamp.isValid())
        return std::nullopt;
    return NoteKey::of(TopicRows::secondsOf(stamp),
                       m_rows.valueOf(row, QStringLiteral("Absender")).toString(),
                       m_rows.valueOf(row, QStringLiteral("Betref")).toString());
}

const SeenChanges::Change* BinMarksModel::deletionOf(int row) const
{
    const std::optional<quint64> key = keyOf(row);
    return key ? m_marks.deletionOf(*key) : nullptr;
}

QVariant BinMarksModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::AccessibleDescriptionRole) {
        // A deletion goes before the looked-at hint when a row could have both.
        if (const SeenChanges::Change* mark = deletionOf(index.row()))
            return TopicMarks::hintOf(*mark);
        const std::optional<quint64> key = keyOf(index.row());
        return key ? m_marks.lookedAtHint(*key) : QString();
    }
    if (role != Qt::FontRole && role != Qt::ToolTipRole && role != Qt::DecorationRole)
        return QIdentityProxyModel::data(index, role);
    // Spares building a key for each cell painted while nothing is marked.
    if (m_count == 0 || (role == Qt::DecorationRole && index.column() != 0))
        return QIdentityProxyModel::data(index, role);
    const SeenChanges::Change* mark = deletionOf(index.row());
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
    if (!deletionOf(row))
        return;
    // The key is certain to exist here, since deletionOf finds a mark only through one.
    m_marks.clearDeletion(*keyOf(row));
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    recount();
}

int BinMarksModel::nextMarked(int after) const
{
    const int rows = rowCount();
    if (m_count == 0 || rows == 0)
        return -1;
    for (int step = 1; step <= rows; ++step) {
        // Starts behind the given row and wraps round, trying that row last: with 5 rows and after
        // 3 the order is 4, 0, 1, 2, 3. Adding rows keeps the sum from going negative, and after
        // -1 starts at row 0.
        const int row = (after + step + rows) % rows;
        if (deletionOf(row))
            return row;
    }
    return -1;
}

void BinMarksModel::refresh()
{
    recount();
    // An empty model has no valid corner indexes to announce.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void BinMarksModel::recount()
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += deletionOf(row) != nullptr;
    // Listeners hear only of a changed number, not of each recount.
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged(m_count);
}

} // namespace zettlix
