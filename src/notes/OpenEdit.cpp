/*
 * Keeps the state of one edit from begin() to end(), with the presence of the note as the open
 * flag, and asks the user how to finish it.
 */
#include "OpenEdit.h"

#include "Application.h"
#include "DateTimeText.h"
#include "Engine.h"
#include "Exception.h"

namespace zettlix {

void OpenEdit::begin(const TDataTopik& note, const QString& text)
{
    m_note = note;
    m_base = text;
    try {
        // The regional text is parsed and written in the engine's form; if that throws, the text
        // is kept as it stands and the edit still begins.
        m_storedZeitmarke = Engine::encodeDateTime(textToDateTime(note.Zeitmarke));
    } catch (const Exception&) {
        m_storedZeitmarke = note.Zeitmarke;
    }
}

void OpenEdit::end()
{
    m_note.reset();
    m_draft.reset();
    m_draftShown = false;
}

void OpenEdit::takeOver(const Draft& draft, bool shown)
{
    m_draft = draft;
    m_draftShown = shown;
}

OpenEdit::Ending OpenEdit::ask(const QString& subject)
{
    Application& app = *Application::instance();
    const int answer =
        app.ask(tr("Ihre Änderungen an der Notiz „%1“ sind nicht gespeichert.").arg(subject),
                app.title(), {tr("&Speichern"), tr("&Verwerfen"), tr("Abbrechen")});
    // The answers count from 0 in button order; whatever is neither 0 nor 1 keeps the edit, which
    // loses nothing.
    return answer == 0 ? Ending::Save : answer == 1 ? Ending::Discard : Ending::Keep;
}

bool sameNote(const TDataTopik& a, const TDataTopik& b)
{
    return a.Betref == b.Betref && a.Zeitmarke == b.Zeitmarke && a.Absender == b.Absender;
}

} // namespace zettlix
