#pragma once

#include <QIdentityProxyModel>

#include <functional>

namespace zettlix {

class DatasetTableModel;

// What a screen reader hears of the bin's cells where the grid paints a placeholder: the
// note's text where "(MEMO)" is painted, "ja" or "nein" where True or False is. What is
// painted stays as it is.
class BinSpokenModel final : public QIdentityProxyModel
{
    Q_OBJECT

public:
    struct Columns
    {
        int text;
        int privat;
    };
    // textOfCurrentRow: the text of the table's current row, read on demand; the text of
    // the other rows is not read until the user moves to them.
    BinSpokenModel(QAbstractItemModel& shown, const DatasetTableModel& rows, Columns columns,
                   std::function<QString()> textOfCurrentRow, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    // A screen reader is not a document reader: a longer text is cut.
    static constexpr int MaxSpokenText = 20000;

private:
    QString spokenText(int row) const;

    const DatasetTableModel& m_rows;
    Columns m_columns;
    std::function<QString()> m_textOfCurrentRow;
};

} // namespace zettlix
