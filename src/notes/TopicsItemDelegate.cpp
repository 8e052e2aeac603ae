#include "TopicsItemDelegate.h"

#include <QLineEdit>

namespace zettlix {

QWidget* TopicsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (onEditing && !onEditing(index))
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TopicsItemDelegate::commitEditor(QWidget* editor)
{
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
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
