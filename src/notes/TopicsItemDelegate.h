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

    // False: the editor does not open.
    std::function<bool(const QModelIndex& node)> onEditing;
    std::function<bool(const QModelIndex& node, const QString& text)> onEdited;

    // Stores what is typed into an open editor and closes it.
    void commitEditor(QWidget* editor);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace zettlix
