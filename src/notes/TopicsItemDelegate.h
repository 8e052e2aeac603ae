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

protected:
    // Tab and Shift+Tab keep what was typed and close the editor; they open none on the
    // next node, which would keep the keys in the tree's editors for ever.
    bool eventFilter(QObject* object, QEvent* event) override;
};

} // namespace zettlix
