#include "OpenEdit.h"

#include "Application.h"

namespace zettlix {

void OpenEdit::begin(const TDataTopik& note, const QString& text)
{
    m_note = note;
    m_base = text;
}

OpenEdit::Ending OpenEdit::ask(const QString& subject)
{
    Application& app = *Application::instance();
    const int answer =
        app.ask(tr("Ihre Änderungen an der Notiz „%1“ sind nicht gespeichert.").arg(subject),
                app.title(), {tr("&Speichern"), tr("&Verwerfen"), tr("Abbrechen")});
    return answer == 0 ? Ending::Save : answer == 1 ? Ending::Discard : Ending::Keep;
}

bool sameNote(const TDataTopik& a, const TDataTopik& b)
{
    return a.Betref == b.Betref && a.Zeitmarke == b.Zeitmarke && a.Absender == b.Absender;
}

} // namespace zettlix
