#pragma once

#include <QStringList>
#include <QStringView>

namespace zettlix {

// What the user typed into the search field, as the terms a note must all hold, folded
// (TextFold): each word, and each phrase in double quotes as one term. Any text is a
// search: a quote left open runs to the end, and signs are part of the words they stand in.
class SearchTerms
{
public:
    static SearchTerms parse(QStringView typed);

    const QStringList& terms() const { return m_terms; }
    bool isEmpty() const { return m_terms.isEmpty(); }
    bool operator==(const SearchTerms&) const = default;

    // More is cut: a search field is not a document.
    static constexpr int MaxTerms = 16;
    static constexpr int MaxTermLength = 200;

private:
    QStringList m_terms;
};

} // namespace zettlix
