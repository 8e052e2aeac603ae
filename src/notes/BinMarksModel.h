#pragma once

#include "SeenChanges.h"

#include <QIdentityProxyModel>

#include <optional>

namespace zettlix {

class DatasetTableModel;
class TopicMarks;

// The bin's rows as the grid shows them, with the notes that another user deleted since
// this user last looked marked as the tree marks its notes: bold, a small mark and a hint
// of who and when, which is also the row's description for a screen reader. Looking at the
// row clears its mark.
class BinMarksModel final : public QIdentityProxyModel
{
    Q_OBJECT

public:
    BinMarksModel(DatasetTableModel& rows, TopicMarks& marks, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    // How many rows carry a mark.
    int count() const { return m_count; }
    // The user looked at the row; its hint stays its description until another is.
    void clear(int row);
    // The next row after this one, round to the top again, that carries a mark; -1 when
    // none does.
    int nextMarked(int after) const;
    // The marks changed: shows them anew.
    void refresh();

Q_SIGNALS:
    void countChanged(int count);

private:
    std::optional<quint64> keyOf(int row) const;
    const SeenChanges::Change* deletionOf(int row) const;
    void recount();

    DatasetTableModel& m_rows;
    TopicMarks& m_marks;
    int m_count = 0;
};

} // namespace zettlix
