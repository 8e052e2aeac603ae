#pragma once

#include <QTableView>

#include <functional>

namespace zettlix {

// The recycle-bin grid: asks before its cell editor opens, so that a row that may not be
// changed is refused as soon as the user starts typing into it, not when the cell is left.
class PapierkorbGrid final : public QTableView
{
public:
    using QTableView::QTableView;

    // May the editor open on this cell? Unset: yes.
    std::function<bool(const QModelIndex&)> onEditing;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

} // namespace zettlix
