#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace zettlix {

// The form in which notes are searched: Latin letters without their accents, umlauts and
// strokes, ß as ss, all in lower case, so that "kase" finds "Käse", "strasse" "Straße" and
// "creme" "Crème". The engines fold the stored texts by the same table, so that the notes
// of any program are found alike.
class TextFold
{
public:
    static QString fold(QStringView text);
    // The same, with the place in the text that each letter of the result comes from.
    static QString fold(QStringView text, std::vector<qsizetype>& origins);
    // Each letter the table changes, with what it becomes: "äa", "ßss", ...
    static QStringList table();
    // The first and last letter the table changes.
    static char16_t tableFirst();
    static char16_t tableLast();
    // The German letters of the table folded, as SQL over the given expression (without
    // the lower case). SQLite's parser takes only so many calls in one another.
    static QString germanSql(const QString& expression);
    // A rough fold as an SQLite expression, for reading every note where there is no
    // index: the German letters alone, in lower case.
    static QString germanSqliteSql(const QString& expression);
};

} // namespace zettlix
