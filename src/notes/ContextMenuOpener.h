#pragma once

#include <QObject>

class QAbstractScrollArea;
class QMenu;

namespace zettlix {

// Opens a view's context menu where the mouse or the keys ask for it. Opened by the menu
// key, the menu stands on its first command, so that a screen reader says where the keys
// are, as it does for a menu opened from the menu bar.
class ContextMenuOpener final : public QObject
{
public:
    ContextMenuOpener(QAbstractScrollArea& view, QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea& m_view;
    QMenu& m_menu;
    bool m_byKeys = false;
};

} // namespace zettlix
