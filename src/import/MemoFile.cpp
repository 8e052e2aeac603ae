/*
 * Fetches a memo's bytes by following the pointer in its record. MemoPointer::fromField splits the
 * field into leading bytes and pointer; MemoFile::read returns the leading bytes if they are the
 * whole text, and otherwise goes from block to text, for small blobs by way of the block's entry
 * table. Lengths are compared with the row's, and bytesAt() holds reads within the file's size.
 * What does not fit ends in damaged(), which throws ImportError.
 */
#include "MemoFile.h"

#include "ImportError.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace zettlix {

namespace {

constexpr qint64 BlockSize = 4096;
constexpr int PointerSize = 10;
constexpr int SingleBlob = 0xff;
constexpr char TypeSingle = 2;
constexpr char TypeSmall = 3;
constexpr int SmallHeaderSize = 12;
constexpr int SmallEntrySize = 5;
constexpr int SmallEntries = 64;
constexpr int SmallUnit = 16;

quint32 le32(const char* bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}
quint16 le16(const char* bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

} // namespace

MemoPointer MemoPointer::fromField(const char* field, int fieldLength)
{
    MemoPointer memo;
    // A field too short for a pointer yields length 0 and offset 0, which inRecord() accepts, so
    // it reads as an empty text.
    if (fieldLength < PointerSize)
        return memo;
    const int leading = fieldLength - PointerSize;
    memo.leading = QByteArray(field, leading);
    memo.offset = le32(field + leading);
    memo.length = le32(field + leading + 4);
    memo.modification = le16(field + leading + 8);
    // Cuts off what follows a short text in the field. With 10 leading bytes, a length of 4 keeps
    // 4 and a length of 300 keeps all 10; inRecord() then compares the length with what is left.
    memo.leading.truncate(qMin<qsizetype>(memo.length, leading));
    return memo;
}

// Does not throw when the file cannot be opened but keeps the reason for read(), so a table whose
// texts all fit into their records can be read without its memo file.
MemoFile::MemoFile(const QString& path) : m_path(path), m_file(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        m_missing = QStringLiteral("is missing");
    else if (!info.isFile())
        m_missing = QStringLiteral("is not a plain file");
    else if (!m_file.open(QIODevice::ReadOnly))
        m_missing = QStringLiteral("cannot be read: %1").arg(m_file.errorString());
}

void MemoFile::damaged(const QString& why) const
{
    // A reason kept by the constructor goes before the one passed in, which is why read() may pass
    // an empty one for a file that is not open.
    throw ImportError(
        QStringLiteral("the memo file %1 %2")
            .arg(QDir::toNativeSeparators(m_path),
                 m_missing.isEmpty() ? QStringLiteral("is damaged: ") + why : m_missing));
}

QByteArray MemoFile::bytesAt(qint64 position, qint64 count)
{
    // The sum cannot overflow: positions and lengths come from 32-bit or smaller values and are
    // added in 64 bits. A short read is an error as well, so callers may index the result up to
    // count.
    if (position < 0 || count < 0 || position + count > m_file.size())
        damaged(QStringLiteral("a text reaches beyond its end"));
    QByteArray bytes;
    if (count > 0) {
        if (!m_file.seek(position))
            damaged(m_file.errorString());
        bytes = m_file.read(count);
        if (bytes.size() != count)
            damaged(m_file.errorString());
    }
    return bytes;
}

QByteArray MemoFile::read(const MemoPointer& memo)
{
    if (memo.inRecord())
        return memo.leading;
    if (!exists())
        damaged({});

    // The low byte of the offset is the entry's index, the rest the block's position: 0x3005 means
    // entry 5 of the block at byte 12288. A row with offset 0 whose text is longer than its
    // leading bytes ends at the check below.
    const qint64 block = memo.offset & ~quint32(0xff);
    const int index = int(memo.offset & 0xff);
    if (block == 0)
        damaged(QStringLiteral("a text points into its header"));
    const QByteArray head = bytesAt(block, 3);
    // Bytes 1 and 2 give the block's size in units of 4096 bytes, so 3 means 12288; the text has
    // to end within that.
    const qint64 blockBytes = qint64(le16(head.constData() + 1)) * BlockSize;

    if (index == SingleBlob) {
        if (head[0] != TypeSingle)
            damaged(QStringLiteral("the block at byte %1 is of type %2, not 2")
                        .arg(block)
                        .arg(int(head[0])));
        const QByteArray header = bytesAt(block + 3, 6);
        const quint32 length = le32(header.constData());
        if (length != memo.length)
            damaged(QStringLiteral("the text in the block at byte %1 has %2 bytes, its row says %3")
                        .arg(block)
                        .arg(length)
                        .arg(memo.length));
        // Added in 64 bits, so a length near 4 GB cannot wrap round and pass.
        if (9 + qint64(length) > blockBytes)
            damaged(QStringLiteral("the text in the block at byte %1 runs past the block's end")
                        .arg(block));
        return bytesAt(block + 9, length);
    }

    if (head[0] != TypeSmall)
        damaged(QStringLiteral("the block at byte %1 is of type %2, not 3")
                    .arg(block)
                    .arg(int(head[0])));
    if (index >= SmallEntries)
        damaged(QStringLiteral("a row points to entry %1 of the block at byte %2, which has %3")
                    .arg(index)
                    .arg(block)
                    .arg(SmallEntries));
    // Entry 5 lies 12 + 5 * 5 = 37 bytes into the block. Its byte 0 is the start and byte 1 the
    // size, both in 16-byte units, and byte 4 is the number of bytes used in the last unit.
    const QByteArray entry =
        bytesAt(block + SmallHeaderSize + index * SmallEntrySize, SmallEntrySize);
    const int start = quint8(entry[0]) * SmallUnit;
    const int units = quint8(entry[1]);
    // The last unit's share: 1 to 16 bytes (a full last unit may also be written as 0).
    const int last = quint8(entry[4]) == 0 ? SmallUnit : quint8(entry[4]);
    // Three units with 5 bytes in the last make 2 * 16 + 5 = 37 bytes. Zero units are set apart
    // because the formula would go below zero; such an entry is refused even if the row says 0.
    const quint32 length = units == 0 ? 0 : quint32((units - 1) * SmallUnit + last);
    const auto where = QStringLiteral("entry %1 of the block at byte %2").arg(index).arg(block);
    if (units == 0 || length != memo.length)
        damaged(QStringLiteral("%1 holds %2 bytes, its row says %3")
                    .arg(where)
                    .arg(length)
                    .arg(memo.length));
    // The header and table take 12 + 64 * 5 = 332 bytes, so the first start that passes is unit
    // 21, byte 336.
    if (start < SmallHeaderSize + SmallEntries * SmallEntrySize)
        damaged(QStringLiteral("%1 points into the block's own table").arg(where));
    if (start + qint64(units) * SmallUnit > blockBytes)
        damaged(QStringLiteral("%1 runs past the block's end").arg(where));
    return bytesAt(block + start, length);
}

} // namespace zettlix
