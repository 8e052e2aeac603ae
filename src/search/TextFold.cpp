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
    QString result;
    result.reserve(text.size());
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            result += letter.toLower();
        else if (const Folded* folded = foldedOf(letter))
            result += QLatin1String(folded->becomes);
        else
            result += letter.toLower();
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
