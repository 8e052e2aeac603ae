/*
 * Keeps an enabled flag for each of two commands and passes every change on to that command's
 * button and menu item.
 */
#include "TMenuAktiv.h"

#include <QAbstractButton>
#include <QAction>

namespace zettlix {

TMenuAktiv* MenuAktiv = nullptr;

// The four pointers are used unchecked and must not be null. The widgets are not touched here, so
// they should start disabled to match the flags.
TMenuAktiv::TMenuAktiv(QAbstractButton* speichernButton, QAction* speichernMenuItem,
                       QAbstractButton* abbrechenButton, QAction* abbrechenMenuItem)
    : m_speichernButton(speichernButton), m_speichernMenuItem(speichernMenuItem),
      m_abbrechenButton(abbrechenButton), m_abbrechenMenuItem(abbrechenMenuItem)
{}

void TMenuAktiv::SetCommand(const QString& command, bool enabled)
{
    if (command == u"Speichern") {
        m_speichernButton->setEnabled(enabled);
        m_speichernMenuItem->setEnabled(enabled);
        m_speichernAktiv = enabled;
    } else if (command == u"Abbrechen") {
        m_abbrechenButton->setEnabled(enabled);
        m_abbrechenMenuItem->setEnabled(enabled);
        m_abbrechenAktiv = enabled;
    }
}

} // namespace zettlix
