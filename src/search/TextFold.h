#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace zettlix {

// The form in which notes are searched: German letters without their umlauts, ß as ss,
// all in lower case, so that "kase" finds "Käse" and "strasse" "Straße". The engines fold the
// stored texts by the same table in their own SQL, so that the notes of any program are found
// alike.
class TextFold
{
public:
    static QString fold(QStringView text);
    // The same, with the place in the text that each letter of the result comes from.
    static QString fold(QStringView text, std::vector<qsizetype>& origins);
    // The same as an SQLite expression over the given one.
    static QString sqliteSql(const QString& expression);
    // Each letter the table changes, with what it becomes: "äa", "ßss", ...
    static QStringList table();
};

} // namespace zettlix
