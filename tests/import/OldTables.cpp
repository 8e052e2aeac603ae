/*
 * Writes Paradox tables with pxlib for the import tests, one record per row, with the longer texts
 * in a memo file beside the table. The overload for lists passes its rows on through a function,
 * so both take the same path: create the table, set its parameters, attach the memo file, then
 * encode and insert row after row. The indexes into the values and the byte offsets that
 * tst_noteimport.cpp overwrites both depend on the order of the field list.
 */
#include "OldTables.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

namespace zettlix::test {

namespace {

void onError(pxdoc_t*, int, const char* message, void*)
{
    qWarning("pxlib: %s", message);
}

char* copy(const char* text)
{
    return strdup(text);
}

// Turns wall-clock date and time into milliseconds, with 1 January of year 1 as day 1. For
// 2024-04-24 at midnight the Julian day is 2460425, which leaves 739000 days, or 63849600000000
// ms.
double paradoxTimestamp(const QDateTime& stamp)
{
    const qint64 days = stamp.date().toJulianDay() - 1721425;
    return double(days) * 86400000.0 + double(stamp.time().msecsSinceStartOfDay());
}

} // namespace

void writeOldTable(const QString& folder, const QString& name, const QList<OldRow>& rows,
                   const OldTableShape& shape)
{
    writeOldTable(
        folder, name, int(rows.size()), [&](int i) { return rows[i]; }, shape);
}

void writeOldTable(const QString& folder, const QString& name, int count,
                   const std::function<OldRow(int)>& makeRow, const OldTableShape& shape)
{
    PX_boot();
    pxdoc_t* doc = PX_new2(onError, nullptr, nullptr, nullptr);
    std::vector<pxfield_t> fields;
    auto add = [&](const char* fieldName, char type, int length) {
        // pxlib takes the array over and frees it with the document.
        fields.push_back({copy(fieldName), type, length, 0});
    };
    add("Zeitmarke", pxfTimestamp, 8);
    add("Absender", pxfAlpha, 150);
    add("Betref", pxfAlpha, shape.betrefLength);
    // The 10 bytes added to the text's start hold the reference into the memo file; the default
    // shape gives a field of 20.
    add("Notiz", pxfMemoBLOb, shape.memoLeading + 10);
    add("Privat", shape.privatAsText ? pxfAlpha : pxfLogical, shape.privatAsText ? 5 : 1);
    if (shape.extraField)
        add("Farbe", pxfAlpha, 10);

    auto* owned =
        static_cast<pxfield_t*>(doc->malloc(doc, fields.size() * sizeof(pxfield_t), "fields"));
    std::memcpy(owned, fields.data(), fields.size() * sizeof(pxfield_t));
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".db")));
    QVERIFY(PX_create_file(doc, owned, int(fields.size()), path.constData(), pxfFileTypIndexDB) ==
            0);
    PX_set_parameter(doc, "tablename", name.toLatin1().constData());
    PX_set_value(doc, "codepage", float(shape.codePage));
    // The first three fields, Zeitmarke, Absender and Betref, form the key.
    PX_set_value(doc, "numprimkeys", 3);
    const QByteArray memoPath =
        QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".mb")));
    QVERIFY(PX_set_blob_file(doc, memoPath.constData()) == 0);

    QStringEncoder encode(shape.codePage == 1252
                              ? "windows-1252"
                              : QStringLiteral("IBM%1").arg(shape.codePage).toLatin1().constData());
    for (int i = 0; i < count; ++i) {
        const OldRow row = makeRow(i);
        // Owns the encoded bytes that the values only point at, so it has to last until the record
        // is inserted.
        std::vector<QByteArray> texts;
        std::vector<pxval_t*> values(fields.size());
        for (auto& value : values) {
            MAKE_PXVAL(doc, value);
        }
        auto setText = [&](int index, const QString& text) {
            texts.push_back(encode.encode(text));
            values[index]->type = pxfAlpha;
            values[index]->value.str.val = texts.back().data();
            values[index]->value.str.len = int(texts.back().size());
            values[index]->isnull = texts.back().isEmpty();
        };
        texts.reserve(8);
        values[0]->type = pxfTimestamp;
        values[0]->value.dval = paradoxTimestamp(row.zeitmarke);
        setText(1, row.absender);
        setText(2, row.betref);
        setText(3, row.notiz);
        // setText() has marked the field as alpha, and as null by its length, so both are set
        // again after it; noMemo makes the field null whatever the text.
        values[3]->type = pxfMemoBLOb;
        values[3]->isnull = row.noMemo || row.notiz.isEmpty();
        if (shape.privatAsText) {
            setText(4, row.privat ? QStringLiteral("ja") : QStringLiteral("nein"));
        } else {
            values[4]->type = pxfLogical;
            values[4]->value.lval = row.privat ? 1 : 0;
        }
        if (shape.extraField)
            setText(5, QStringLiteral("rot"));
        QVERIFY(PX_insert_record(doc, values.data()) >= 0);
        for (auto* value : values)
            doc->free(doc, value);
    }
    PX_close(doc);
    PX_delete(doc);
}

} // namespace zettlix::test
