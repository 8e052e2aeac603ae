#include "TextFold.h"

#include <QStringList>

#include <array>

namespace zettlix {

namespace {

struct Folded
{
    char16_t letter;
    const char* becomes;
};

// German letters, in lower and upper case (SQLite's lower() knows no letter beyond
// ASCII; the trigram index folds case itself). Few: every one is a call of replace()
// nested in the triggers, whose depth SQLite's parser bounds.
constexpr std::array<Folded, 8> Table{{
    {u'ä', "a"},
    {u'Ä', "a"},
    {u'ö', "o"},
    {u'Ö', "o"},
    {u'ü', "u"},
    {u'Ü', "u"},
    {u'ß', "ss"},
    {u'ẞ', "ss"},
}};

const Folded* foldedOf(QChar letter)
{
    for (const Folded& folded : Table)
        if (folded.letter == letter.unicode())
            return &folded;
    return nullptr;
}

} // namespace

QString TextFold::fold(QStringView text)
{
    std::vector<qsizetype> origins;
    return fold(text, origins);
}

QString TextFold::fold(QStringView text, std::vector<qsizetype>& origins)
{
    QString result;
    result.reserve(text.size());
    origins.clear();
    origins.reserve(std::size_t(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar letter = text[at];
        const Folded* folded = letter.unicode() < 0x80 ? nullptr : foldedOf(letter);
        const QString becomes = folded ? QLatin1String(folded->becomes) : QString(letter.toLower());
        result += becomes;
        origins.insert(origins.end(), std::size_t(becomes.size()), at);
    }
    return result;
}

QString TextFold::sqliteSql(const QString& expression)
{
    QString sql = expression;
    for (const Folded& folded : Table)
        sql = QStringLiteral("replace(%1, '%2', '%3')")
                  .arg(sql, QString(QChar(folded.letter)), QLatin1String(folded.becomes));
    return QStringLiteral("lower(%1)").arg(sql);
}

QStringList TextFold::table()
{
    QStringList pairs;
    for (const Folded& folded : Table)
        pairs << QString(QChar(folded.letter)) + QLatin1String(folded.becomes);
    return pairs;
}

} // namespace zettlix
