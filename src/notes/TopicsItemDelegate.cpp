#include "TopicsItemDelegate.h"

#include <QLineEdit>

namespace zettlix {

QWidget* TopicsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (onEditing)
        onEditing(index);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TopicsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && onEdited && !onEdited(index, line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace zettlix
