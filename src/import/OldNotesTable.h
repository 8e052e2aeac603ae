#pragma once

#include "MemoFile.h"
#include "ParadoxTable.h"

#include <QDateTime>
#include <QString>
#include <QStringDecoder>

#include <variant>

namespace zettlix {

// A note as the old program stored it, its texts in Unicode.
struct OldNote
{
    QDateTime zeitmarke; // whole seconds, a wall-clock time
    QString absender;
    QString betref;
    QString notiz;
    bool privat = false;
};

// A row the import cannot take, and why.
struct RefusedRow
{
    int row = 0; // 1 is the first
    QString reason;
};

// One of the old program's note tables (notiz.db or no_loe.db) with its memo file: the
// five note fields, whatever their order, texts converted from the table's code page.
class OldNotesTable
{
public:
    // Opens the table of this name in a folder, whatever the case of its file names
    // (tables kept on a Windows share). Throws ImportError naming the file when it is
    // missing, damaged, of other fields or of a code page this system cannot convert.
    OldNotesTable(const QString& folder, const QString& name);

    const QString& path() const { return m_table.path(); }
    int rowCount() const { return m_table.recordCount(); }
    // A row (0 is the first): the note, or why it is refused. A row pxlib cannot read at
    // all makes the table damaged (ImportError).
    std::variant<OldNote, RefusedRow> read(int index);

    // The file of this name in a folder, matched without regard to case; the exact name
    // where there is none.
    static QString findFile(const QString& folder, const QString& name);

private:
    const ParadoxField& field(const char* name, int type) const;
    QString text(const QByteArray& bytes);

    ParadoxTable m_table;
    MemoFile m_memos;
    const ParadoxField& m_zeitmarke;
    const ParadoxField& m_absender;
    const ParadoxField& m_betref;
    const ParadoxField& m_notiz;
    const ParadoxField& m_privat;
    QStringDecoder m_decoder;
};

} // namespace zettlix
