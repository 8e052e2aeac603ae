#include "PapierkorbGrid.h"

namespace zettlix {

bool PapierkorbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Asked for every event that might start an edit; only one that does starts it.
    if (index.isValid() && (editTriggers() & trigger) && onEditing && !onEditing(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

} // namespace zettlix
