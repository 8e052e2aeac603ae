#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zettlix {

// Where a record's memo field says its text is: the leading bytes kept in the record,
// and the blob in the .mb file (its 4 KiB block's offset and the index of its entry
// there, or 0xff for a block of its own), its length and its modification number.
struct MemoPointer
{
    QByteArray leading;
    quint32 offset = 0;
    quint32 length = 0;
    quint16 modification = 0;

    // Reads a memo field of a record: its leading bytes, then 10 bytes of pointer.
    static MemoPointer fromField(const char* field, int fieldLength);
    // The whole text is in the record; no .mb file is needed.
    bool inRecord() const { return length <= quint32(leading.size()) && offset == 0; }
};

// The .mb file beside a Paradox table, which holds the memo texts that do not fit into
// their records. pxlib reads the tables; this small reader follows the blob format it
// documents: 4 KiB blocks, a block of type 2 holding one blob after a 9-byte header, a
// block of type 3 holding small blobs in 16-byte units, found through a table of 64
// five-byte entries at offset 12.
class MemoFile
{
public:
    // A file that does not exist or is no plain file is opened as missing: reading from
    // it then fails with that reason.
    explicit MemoFile(const QString& path);

    const QString& path() const { return m_path; }
    bool exists() const { return m_file.isOpen(); }

    // The memo's bytes; throws ImportError saying why they cannot be read.
    QByteArray read(const MemoPointer& memo);

private:
    [[noreturn]] void damaged(const QString& why) const;
    QByteArray bytesAt(qint64 position, qint64 count);

    QString m_path;
    QFile m_file;
    QString m_missing;
};

} // namespace zettlix
