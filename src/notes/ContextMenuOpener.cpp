/*
 * The filter sees a context-menu event before the view does and notes whether the keyboard caused
 * it; the custom policy then turns the event into the signal whose handler opens the menu and
 * reads that note.
 */
#include "ContextMenuOpener.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QMenu>

namespace zettlix {

// As the view's child it is deleted with the view; the menu must live as long as requests can
// come.
ContextMenuOpener::ContextMenuOpener(QAbstractScrollArea& view, QMenu& menu)
    : QObject(&view), m_view(view), m_menu(menu)
{
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    // The keys ask the view, the mouse its viewport.
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    connect(&view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_menu.popup(m_view.viewport()->mapToGlobal(at));
        if (m_byKeys && !m_menu.actions().isEmpty())
            m_menu.setActiveAction(m_menu.actions().constFirst());
    });
}

bool ContextMenuOpener::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        m_byKeys = static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    return QObject::eventFilter(watched, event);
}

} // namespace zettlix
