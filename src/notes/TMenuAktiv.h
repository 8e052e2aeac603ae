#pragma once

#include <QString>

class QAbstractButton;
class QAction;

namespace zettlix {

// Whether "Speichern" and "Abbrechen" are available; switches each command's toolbar
// button and menu item together, so that a page switch can restore them.
class TMenuAktiv
{
public:
    TMenuAktiv(QAbstractButton* speichernButton, QAction* speichernMenuItem,
               QAbstractButton* abbrechenButton, QAction* abbrechenMenuItem);

    bool SpeichernAktiv() const { return m_speichernAktiv; }
    bool AbbrechenAktiv() const { return m_abbrechenAktiv; }

    // "Speichern" or "Abbrechen" (exactly); any other name changes nothing.
    void SetCommand(const QString& command, bool enabled);

private:
    bool m_speichernAktiv = false;
    bool m_abbrechenAktiv = false;
    QAbstractButton* m_speichernButton;
    QAction* m_speichernMenuItem;
    QAbstractButton* m_abbrechenButton;
    QAction* m_abbrechenMenuItem;
};

extern TMenuAktiv* MenuAktiv;

} // namespace zettlix
