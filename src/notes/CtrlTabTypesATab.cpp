/*
 * Filters a plain text field's key events in two steps: Ctrl+Tab is first claimed as a shortcut
 * override, and the key press that follows inserts the tab.
 */
#include "CtrlTabTypesATab.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace zettlix {

bool CtrlTabTypesATab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* text = qobject_cast<QPlainTextEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Control must be the only modifier: Ctrl+Alt+Tab takes the normal way.
    if (!text || text->isReadOnly() || key->key() != Qt::Key_Tab ||
        key->modifiers() != Qt::ControlModifier)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        event->accept(); // the key comes here, not to the window's page switch
        return true;
    }
    text->insertPlainText(QStringLiteral("\t"));
    return true;
}

} // namespace zettlix
