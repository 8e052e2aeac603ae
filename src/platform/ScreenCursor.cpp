/*
 * Keeps at most one entry on Qt's stack of override cursors, however often the hourglass is set.
 */
#include "ScreenCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace zettlix {

ScreenCursor::~ScreenCursor()
{
    set(Cursor::Default);
}

void ScreenCursor::set(Cursor cursor)
{
    if (cursor == m_current)
        return;
    m_current = cursor;
    ++m_changes;
    // Without a GUI application only the state and the count change.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == Cursor::HourGlass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace zettlix
