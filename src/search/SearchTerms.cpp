/*
 * Splits the typed text in one pass, gathering letters in one term until a blank, a control
 * character or a quote ends it. For example, Haus "Über  uns" haus gives the terms "haus" and
 * "uber uns"; the second haus is dropped as a duplicate.
 */
#include "SearchTerms.h"

#include "TextFold.h"

namespace zettlix {

SearchTerms SearchTerms::parse(QStringView typed)
{
    SearchTerms result;
    QString term;
    bool quoted = false;
    const auto finish = [&] {
        // Cut after folding, which can lengthen a term (ß becomes ss), so the limit holds for the
        // stored form.
        const QString folded = TextFold::fold(term.simplified()).left(MaxTermLength);
        if (!folded.isEmpty() && !result.m_terms.contains(folded) &&
            result.m_terms.size() < MaxTerms)
            result.m_terms << folded;
        term.clear();
    };
    for (const QChar letter : typed) {
        if (letter == u'"') {
            finish();
            quoted = !quoted;
        } else if (letter.isSpace() || letter.category() == QChar::Other_Control) {
            // Control characters cannot be typed; pasted ones part words like blanks.
            if (quoted && letter.isSpace())
                term += u' ';
            else
                finish();
        } else {
            term += letter;
        }
    }
    finish();
    return result;
}

} // namespace zettlix
