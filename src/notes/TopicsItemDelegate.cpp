#include "TopicsItemDelegate.h"

#include "TopicsTreeWidget.h"

#include <QLineEdit>

namespace zettlix {

QTreeWidgetItem* TopicsItemDelegate::nodeAt(const QModelIndex& index) const
{
    auto* tree = dynamic_cast<TopicsTreeWidget*>(parent());
    return tree ? tree->itemFromIndex(index) : nullptr;
}

QWidget* TopicsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (onEditing)
        onEditing(nodeAt(index));
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TopicsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && onEdited && !onEdited(nodeAt(index), line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace zettlix
