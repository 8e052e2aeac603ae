#include "WordDiff.h"

#include <QHash>
#include <QStringView>

#include <dtl/dtl.hpp>

namespace zettlix {

namespace {

// A text as words, runs of white space and single other signs, each a number that is the
// same for the same token in both texts: the diff compares numbers, not strings.
class Tokens
{
public:
    std::vector<int> split(const QString& text, std::vector<QStringView>& pieces)
    {
        std::vector<int> ids;
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype start = at;
            const QChar first = text[at];
            if (first.isLetterOrNumber()) {
                while (at < text.size() && (text[at].isLetterOrNumber() || text[at].isMark()))
                    ++at;
            } else if (first.isSpace()) {
                while (at < text.size() && text[at].isSpace())
                    ++at;
            } else {
                // A sign beyond 16 bits stays whole.
                at += first.isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
            }
            const QStringView piece = QStringView(text).mid(start, at - start);
            pieces.push_back(piece);
            ids.push_back(idOf(piece));
        }
        return ids;
    }

private:
    int idOf(QStringView piece)
    {
        const QString key = piece.toString();
        const auto known = m_ids.constFind(key);
        return known != m_ids.cend() ? known.value() : m_ids.insert(key, int(m_ids.size())).value();
    }

    QHash<QString, int> m_ids;
};

void append(std::vector<WordDiff::Part>& parts, WordDiff::Part::Kind kind, QStringView text)
{
    if (!parts.empty() && parts.back().kind == kind)
        parts.back().text += text;
    else
        parts.push_back({kind, text.toString()});
}

} // namespace

std::vector<WordDiff::Part> WordDiff::between(const QString& before, const QString& after)
{
    Tokens tokens;
    std::vector<QStringView> beforePieces;
    std::vector<QStringView> afterPieces;
    const std::vector<int> a = tokens.split(before, beforePieces);
    const std::vector<int> b = tokens.split(after, afterPieces);
    // Myers' O(NP) difference; in its "huge" mode it keeps memory bounded on long texts.
    dtl::Diff<int> diff(a, b, true);
    diff.onHuge();
    diff.compose();
    std::vector<Part> parts;
    for (const auto& [id, info] : diff.getSes().getSequence()) {
        Q_UNUSED(id);
        switch (info.type) {
        case dtl::SES_COMMON:
            append(parts, Part::Kind::Same, afterPieces[std::size_t(info.afterIdx - 1)]);
            break;
        case dtl::SES_ADD:
            append(parts, Part::Kind::Added, afterPieces[std::size_t(info.afterIdx - 1)]);
            break;
        case dtl::SES_DELETE:
            append(parts, Part::Kind::Removed, beforePieces[std::size_t(info.beforeIdx - 1)]);
            break;
        }
    }
    return parts;
}

} // namespace zettlix
