#include "TopicsItemDelegate.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zettlix {

namespace {

// QTreeWidget keeps its item lookup protected.
class TreeAccess : public QTreeWidget
{
public:
    using QTreeWidget::itemFromIndex;
};

} // namespace

QTreeWidgetItem* TopicsItemDelegate::nodeAt(const QModelIndex& index) const
{
    auto* tree = qobject_cast<QTreeWidget*>(parent());
    return tree ? static_cast<TreeAccess*>(tree)->itemFromIndex(index) : nullptr;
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
