/*
 * Folds text to lower case without accents, by one sorted table of letters. The same table serves
 * the program's own folding and, as letter pairs and generated SQL, the folding done inside a
 * database. Both sides have to agree, or a folded term would miss a note that holds it.
 */
#include "TextFold.h"

#include <algorithm>
#include <array>

namespace zettlix {

namespace {

// Entries must stay in ascending order of letter, since foldedOf searches them by halves.
struct Folded
{
    char16_t letter;
    const char* becomes;
};

// Latin-1 and Latin Extended-A, in the order of their code points.
constexpr Folded Table[] = {
    {u'À', "a"},  {u'Á', "a"},  {u'Â', "a"},  {u'Ã', "a"}, {u'Ä', "a"},  {u'Å', "a"},  {u'Æ', "ae"},
    {u'Ç', "c"},  {u'È', "e"},  {u'É', "e"},  {u'Ê', "e"}, {u'Ë', "e"},  {u'Ì', "i"},  {u'Í', "i"},
    {u'Î', "i"},  {u'Ï', "i"},  {u'Ð', "d"},  {u'Ñ', "n"}, {u'Ò', "o"},  {u'Ó', "o"},  {u'Ô', "o"},
    {u'Õ', "o"},  {u'Ö', "o"},  {u'Ø', "o"},  {u'Ù', "u"}, {u'Ú', "u"},  {u'Û', "u"},  {u'Ü', "u"},
    {u'Ý', "y"},  {u'Þ', "th"}, {u'ß', "ss"}, {u'à', "a"}, {u'á', "a"},  {u'â', "a"},  {u'ã', "a"},
    {u'ä', "a"},  {u'å', "a"},  {u'æ', "ae"}, {u'ç', "c"}, {u'è', "e"},  {u'é', "e"},  {u'ê', "e"},
    {u'ë', "e"},  {u'ì', "i"},  {u'í', "i"},  {u'î', "i"}, {u'ï', "i"},  {u'ð', "d"},  {u'ñ', "n"},
    {u'ò', "o"},  {u'ó', "o"},  {u'ô', "o"},  {u'õ', "o"}, {u'ö', "o"},  {u'ø', "o"},  {u'ù', "u"},
    {u'ú', "u"},  {u'û', "u"},  {u'ü', "u"},  {u'ý', "y"}, {u'þ', "th"}, {u'ÿ', "y"},  {u'Ā', "a"},
    {u'ā', "a"},  {u'Ă', "a"},  {u'ă', "a"},  {u'Ą', "a"}, {u'ą', "a"},  {u'Ć', "c"},  {u'ć', "c"},
    {u'Ĉ', "c"},  {u'ĉ', "c"},  {u'Ċ', "c"},  {u'ċ', "c"}, {u'Č', "c"},  {u'č', "c"},  {u'Ď', "d"},
    {u'ď', "d"},  {u'Đ', "d"},  {u'đ', "d"},  {u'Ē', "e"}, {u'ē', "e"},  {u'Ĕ', "e"},  {u'ĕ', "e"},
    {u'Ė', "e"},  {u'ė', "e"},  {u'Ę', "e"},  {u'ę', "e"}, {u'Ě', "e"},  {u'ě', "e"},  {u'Ĝ', "g"},
    {u'ĝ', "g"},  {u'Ğ', "g"},  {u'ğ', "g"},  {u'Ġ', "g"}, {u'ġ', "g"},  {u'Ģ', "g"},  {u'ģ', "g"},
    {u'Ĥ', "h"},  {u'ĥ', "h"},  {u'Ħ', "h"},  {u'ħ', "h"}, {u'Ĩ', "i"},  {u'ĩ', "i"},  {u'Ī', "i"},
    {u'ī', "i"},  {u'Ĭ', "i"},  {u'ĭ', "i"},  {u'Į', "i"}, {u'į', "i"},  {u'İ', "i"},  {u'ı', "i"},
    {u'Ĳ', "ij"}, {u'ĳ', "ij"}, {u'Ĵ', "j"},  {u'ĵ', "j"}, {u'Ķ', "k"},  {u'ķ', "k"},  {u'ĸ', "k"},
    {u'Ĺ', "l"},  {u'ĺ', "l"},  {u'Ļ', "l"},  {u'ļ', "l"}, {u'Ľ', "l"},  {u'ľ', "l"},  {u'Ŀ', "l"},
    {u'ŀ', "l"},  {u'Ł', "l"},  {u'ł', "l"},  {u'Ń', "n"}, {u'ń', "n"},  {u'Ņ', "n"},  {u'ņ', "n"},
    {u'Ň', "n"},  {u'ň', "n"},  {u'ŉ', "n"},  {u'Ŋ', "n"}, {u'ŋ', "n"},  {u'Ō', "o"},  {u'ō', "o"},
    {u'Ŏ', "o"},  {u'ŏ', "o"},  {u'Ő', "o"},  {u'ő', "o"}, {u'Œ', "oe"}, {u'œ', "oe"}, {u'Ŕ', "r"},
    {u'ŕ', "r"},  {u'Ŗ', "r"},  {u'ŗ', "r"},  {u'Ř', "r"}, {u'ř', "r"},  {u'Ś', "s"},  {u'ś', "s"},
    {u'Ŝ', "s"},  {u'ŝ', "s"},  {u'Ş', "s"},  {u'ş', "s"}, {u'Š', "s"},  {u'š', "s"},  {u'Ţ', "t"},
    {u'ţ', "t"},  {u'Ť', "t"},  {u'ť', "t"},  {u'Ŧ', "t"}, {u'ŧ', "t"},  {u'Ũ', "u"},  {u'ũ', "u"},
    {u'Ū', "u"},  {u'ū', "u"},  {u'Ŭ', "u"},  {u'ŭ', "u"}, {u'Ů', "u"},  {u'ů', "u"},  {u'Ű', "u"},
    {u'ű', "u"},  {u'Ų', "u"},  {u'ų', "u"},  {u'Ŵ', "w"}, {u'ŵ', "w"},  {u'Ŷ', "y"},  {u'ŷ', "y"},
    {u'Ÿ', "y"},  {u'Ź', "z"},  {u'ź', "z"},  {u'Ż', "z"}, {u'ż', "z"},  {u'Ž', "z"},  {u'ž', "z"},
    {u'ſ', "s"},  {u'ẞ', "ss"},
};

// Gives null for a letter without an entry. The binary search stops at the first entry not below
// the letter, so equality must still be tested: × has no entry and lands on Ø.
const Folded* foldedOf(QChar letter)
{
    const auto at =
        std::lower_bound(std::begin(Table), std::end(Table), letter.unicode(),
                         [](const Folded& folded, char16_t code) { return folded.letter < code; });
    return at != std::end(Table) && at->letter == letter.unicode() ? at : nullptr;
}

} // namespace

QString TextFold::fold(QStringView text)
{
    std::vector<qsizetype> origins;
    return fold(text, origins);
}

// Fills origins with one index into text for each UTF-16 unit of the result, so that a place found
// in the folded text can be traced back. "Größe" becomes "grosse" with origins 0, 1, 2, 3, 3, 4:
// both s come from the ß. Whatever origins held before is discarded.
QString TextFold::fold(QStringView text, std::vector<qsizetype>& origins)
{
    QString result;
    result.reserve(text.size());
    origins.clear();
    origins.reserve(std::size_t(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar letter = text[at];
        // The table begins at À, so ASCII letters can skip the search.
        const Folded* folded = letter.unicode() < 0x80 ? nullptr : foldedOf(letter);
        if (folded) {
            const QLatin1String becomes(folded->becomes);
            result += becomes;
            origins.insert(origins.end(), std::size_t(becomes.size()), at);
        } else {
            result += letter.toLower();
            origins.push_back(at);
        }
    }
    return result;
}

// Each string is the letter followed by its replacement, such as "æae". SearchIndex::create splits
// it after the first character, which works because every letter here is a single UTF-16 unit.
QStringList TextFold::table()
{
    QStringList pairs;
    for (const Folded& folded : Table)
        pairs << QString(QChar(folded.letter)) + QLatin1String(folded.becomes);
    return pairs;
}

char16_t TextFold::tableFirst()
{
    return std::begin(Table)->letter;
}

// Relies on ẞ staying the last entry, with ſ just before it. Together with tableFirst this bounds
// the range that SearchIndex::indexedTextSql tests for after the German letters have been
// replaced.
char16_t TextFold::tableLast()
{
    // ẞ, far beyond the rest, is among the German letters.
    return std::prev(std::end(Table), 2)->letter;
}

QString TextFold::germanSqliteSql(const QString& expression)
{
    return QStringLiteral("lower(%1)").arg(germanSql(expression));
}

// Wraps the expression in one replace() for each letter, the first innermost, and lower() around
// them all. Capitals are listed too because SQLite's own lower() changes ASCII letters only.
QString TextFold::germanSql(const QString& expression)
{
    QString sql = expression;
    // Each letter listed must have an entry in Table, as the result of foldedOf is used without a
    // test for null. The arguments are filled in by a single arg() call, so a percent sign inside
    // the expression is not taken for a placeholder.
    for (const char16_t letter : {u'ä', u'Ä', u'ö', u'Ö', u'ü', u'Ü', u'ß', u'ẞ'})
        sql =
            QStringLiteral("replace(%1, '%2', '%3')")
                .arg(sql, QString(QChar(letter)), QLatin1String(foldedOf(QChar(letter))->becomes));
    return QStringLiteral("lower(%1)").arg(sql);
}

} // namespace zettlix
