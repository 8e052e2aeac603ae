// The import's reading of an old note table and its memo file, as NoteImport reads them:
// the header and block chain checked, the table opened through pxlib, every row read.
//
// The input holds both files: four bytes (little-endian) giving the length of notiz.db,
// notiz.db, then notiz.mb. An input without memo bytes leaves the memo file missing.
#include "Exception.h"
#include "FuzzSupport.h"
#include "OldNotesTable.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <variant>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t rest = size - 4;
    const size_t tableSize = qMin<size_t>(qFromLittleEndian<quint32>(data), rest);
    const QDir folder(zettlix::fuzz::folder());
    const QString table = folder.filePath(QStringLiteral("notiz.db"));
    const QString memos = folder.filePath(QStringLiteral("notiz.mb"));
    zettlix::fuzz::writeFile(table, data + 4, tableSize);
    if (tableSize < rest)
        zettlix::fuzz::writeFile(memos, data + 4 + tableSize, rest - tableSize);
    else
        QFile::remove(memos);

    try {
        zettlix::OldNotesTable notes(folder.path(), QStringLiteral("notiz.db"));
        int refused = 0;
        for (int i = 0; i < notes.rowCount(); ++i)
            refused += std::holds_alternative<zettlix::RefusedRow>(notes.read(i)) ? 1 : 0;
        (void)refused;
    } catch (const zettlix::Exception&) {
        // A table refused with a message is the import's answer to a damaged file.
    }
    return 0;
}
