#pragma once

#include <QTreeWidget>

namespace zettlix {

// The topic tree's widget: a tree widget that lets its editor delegate find the node of
// a model index.
class TopicsTreeWidget final : public QTreeWidget
{
public:
    using QTreeWidget::itemFromIndex;
    using QTreeWidget::QTreeWidget;
};

} // namespace zettlix
