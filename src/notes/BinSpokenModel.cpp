/*
 * Answers the accessible-text role for two columns and leaves every other request to the base
 * proxy. data() picks the answer by column; spokenText() takes the current row's text from the
 * callback and judges the other rows by the table's value alone.
 */
#include "BinSpokenModel.h"

#include "DatasetTableModel.h"

namespace zettlix {

BinSpokenModel::BinSpokenModel(QAbstractItemModel& shown, const DatasetTableModel& rows,
                               Columns columns, std::function<QString()> textOfCurrentRow,
                               QObject* parent)
    : QIdentityProxyModel(parent), m_rows(rows), m_columns(columns),
      m_textOfCurrentRow(std::move(textOfCurrentRow))
{
    setSourceModel(&shown);
}

QVariant BinSpokenModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::AccessibleTextRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    if (index.column() == m_columns.privat) {
        // The table is asked by this proxy's row number, so the shown model must keep the table's
        // rows in the same order.
        const QVariant privat = m_rows.valueOf(index.row(), QStringLiteral("Privat"));
        if (privat.isNull())
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
        return privat.toBool() ? tr("ja") : tr("nein");
    }
    if (index.column() == m_columns.text)
        return spokenText(index.row());
    return QIdentityProxyModel::data(index, role);
}

QString BinSpokenModel::spokenText(int row) const
{
    if (row == m_rows.currentRow() && m_textOfCurrentRow) {
        QString text = m_textOfCurrentRow();
        if (text.isEmpty())
            return tr("leer");
        // 20000 characters stay whole; 20001 are cut to 20000 and gain the ellipsis.
        if (text.size() > MaxSpokenText) {
            text.truncate(MaxSpokenText);
            text += u'…';
        }
        return text;
    }
    // Until the row is chosen the list knows only whether it holds a text.
    if (m_rows.valueOf(row, QStringLiteral("Notiz")).isNull())
        return tr("leer");
    return tr("Text, zu lesen in der gewählten Zeile");
}

} // namespace zettlix
