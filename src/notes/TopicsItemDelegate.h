#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QTreeWidgetItem;

namespace zettlix {

// The topic tree's in-place editor: tells the window before the editor opens (editing)
// and when the user confirmed it (edited). The caption takes the new text only when
// the edited handler went through.
class TopicsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(QTreeWidgetItem* node)> onEditing;
    std::function<bool(QTreeWidgetItem* node, const QString& text)> onEdited;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QTreeWidgetItem* nodeAt(const QModelIndex& index) const;
};

} // namespace zettlix
