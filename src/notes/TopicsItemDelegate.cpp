/*
 * Runs the in-place editor of the tree, with the window's handlers able to refuse at two points.
 * createEditor asks onEditing before an editor exists, and setModelData asks onEdited before the
 * model is written; a handler that is not set refuses nothing. Tab and Shift+Tab go through
 * commitEditor, which commits first and closes after, while the editor still holds its text.
 */
#include "TopicsItemDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zettlix {

QWidget* TopicsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (onEditing && !onEditing(index))
        return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A screen reader meets the editor by its focus: it says what is being renamed.
    if (editor) {
        editor->setAccessibleName(tr("Neuer Name für „%1“").arg(index.data().toString()));
        editor->setAccessibleDescription(tr("Enter übernimmt, Esc bricht ab"));
    }
    return editor;
}

void TopicsItemDelegate::commitEditor(QWidget* editor)
{
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TopicsItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            commitEditor(editor);
            // Taken here, the key does not reach the base class, which would move on to the next
            // node.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TopicsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // On a refusal the model keeps its old caption.
    if (line && onEdited && !onEdited(index, line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace zettlix
