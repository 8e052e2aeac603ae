#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace zettlix::test {

// A row of one of the old program's note tables, as a test writes it.
struct OldRow
{
    QDateTime zeitmarke;
    QString absender;
    QString betref;
    QString notiz;
    bool privat = false;
    bool noMemo = false; // the memo field left empty (null), not an empty text
};

// How a test's table differs from a good one.
struct OldTableShape
{
    int codePage = 1252;
    int betrefLength = 60;     // longer than the store's 50, as old tables may be
    int memoLeading = 10;      // bytes of the text kept in the record
    bool privatAsText = false; // a field of another type
    bool extraField = false;   // a sixth field
};

// Writes notiz.db or no_loe.db ("notiz", "no_loe") with its memo file into a folder
// through pxlib, texts in the shape's code page.
void writeOldTable(const QString& folder, const QString& name, const QList<OldRow>& rows,
                   const OldTableShape& shape = {});
// The same for many rows, made one at a time.
void writeOldTable(const QString& folder, const QString& name, int count,
                   const std::function<OldRow(int)>& row, const OldTableShape& shape = {});

} // namespace zettlix::test
