#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace zettlix {

// The topic tree's in-place editor: tells the window before the editor opens (editing)
// and when the user confirmed it (edited). The caption takes the new text only when
// the edited handler went through.
class TopicsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(const QModelIndex& node)> onEditing;
    std::function<bool(const QModelIndex& node, const QString& text)> onEdited;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace zettlix
