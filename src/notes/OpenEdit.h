#pragma once

#include "Drafts.h"
#include "TDataTopik.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace zettlix {

// The note whose text is being edited, and the text the edit began with: an edit with
// words typed into it is never ended unasked. Whatever would end it asks first whether
// the words are saved or thrown away, or whether the edit goes on.
class OpenEdit
{
    Q_DECLARE_TR_FUNCTIONS(OpenEdit)

public:
    enum class Ending
    {
        Save,
        Discard,
        Keep,
    };

    void begin(const TDataTopik& note, const QString& text);
    void end();
    // The edit carries on a draft of an earlier run: the draft goes once the edit is
    // saved, or thrown away while it showed the draft's words.
    void takeOver(const Draft& draft, bool shown);
    const std::optional<Draft>& draft() const { return m_draft; }
    bool draftShown() const { return m_draftShown; }
    bool isOpen() const { return m_note.has_value(); }
    // Only while open.
    const TDataTopik& note() const { return *m_note; }
    const QString& base() const { return m_base; }
    // The note's time stamp as stored, worked out when the edit began: at the program's
    // very end the regional settings may be gone.
    const QString& storedZeitmarke() const { return m_storedZeitmarke; }
    bool hasTypedWords(const QString& shown) const { return isOpen() && shown != m_base; }

    // Asks the user how the edit of the note with this subject ends.
    static Ending ask(const QString& subject);

private:
    std::optional<TDataTopik> m_note;
    QString m_base;
    QString m_storedZeitmarke;
    std::optional<Draft> m_draft;
    bool m_draftShown = false;
};

// Two records stand for the same note.
bool sameNote(const TDataTopik& a, const TDataTopik& b);

} // namespace zettlix
