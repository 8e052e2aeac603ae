/*
 * Checks a Paradox table file and throws an ImportError at the first thing that does not fit; a
 * plain return means that all checks passed. It tests the header's fields, then the file's length,
 * then follows the linked blocks and counts their rows. The order matters: the walk divides by a
 * record size already known not to be 0, and reads blocks that the length check has found room
 * for.
 */
#include "BlockChain.h"

#include "ImportError.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

namespace zettlix {

namespace {

// Offsets in the header, as pxlib documents the format.
constexpr int RecordSizeAt = 0x00;
constexpr int HeaderSizeAt = 0x02;
constexpr int BlockKiBAt = 0x05;
constexpr int RecordCountAt = 0x06;
constexpr int FileBlocksAt = 0x0c;
constexpr int FirstBlockAt = 0x0e;
constexpr int FieldCountAt = 0x21;
constexpr int FileVersionAt = 0x39;
// Paradox 4 to 7: the versions whose data header pxlib reads. With any other it takes the
// table's encryption from memory it never filled, and may follow the blocks for ever.
constexpr int OldestVersion = 5;
constexpr int NewestVersion = 12;
constexpr int EncryptionAt = 0x25;
constexpr quint32 NotEncrypted = 0xff00ff00; // what an unencrypted table holds there, or 0
constexpr int EncryptionLaterAt = 0x5c;
// Reaches just past the last field read, four bytes at 0x5c; a field further on needs a larger
// value here.
constexpr int HeaderBytesRead = 0x60;
constexpr int MostFields = 255;
constexpr int BlockHeaderSize = 6;

// Does not check bounds: the caller makes sure that the bytes reach from offset to the end of a T.
template <typename T>
T at(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

void BlockChain::check(const QString& path)
{
    // Always throws, so the code after a failed test may rely on that test.
    const auto fail = [&](const QString& what) {
        throw ImportError(QStringLiteral("%1 %2.").arg(QDir::toNativeSeparators(path), what));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray header = file.read(HeaderBytesRead);
    if (header.size() < HeaderBytesRead)
        fail(QStringLiteral("is no Paradox table: it is too short for a header"));

    const int recordSize = at<quint16>(header, RecordSizeAt);
    const qint64 headerSize = at<quint16>(header, HeaderSizeAt);
    // Read as unsigned, since a plain char may be negative from 128 up. A stored 4 gives blocks of
    // 4096 bytes.
    const qint64 blockSize = qint64(quint8(header[BlockKiBAt])) * 1024;
    const quint32 recordCount = at<quint32>(header, RecordCountAt);
    const int fileBlocks = at<quint16>(header, FileBlocksAt);
    const int fieldCount = at<quint16>(header, FieldCountAt);
    if (recordSize == 0 || headerSize < HeaderBytesRead || blockSize == 0)
        fail(QStringLiteral("is damaged: its header gives a record, header or block size of 0"));
    if (fieldCount == 0 || fieldCount > MostFields)
        fail(QStringLiteral("is damaged: its header announces %1 fields").arg(fieldCount));
    const int version = quint8(header[FileVersionAt]);
    if (version < OldestVersion || version > NewestVersion)
        fail(QStringLiteral("is of a Paradox version (file version %1) that the import does not "
                            "read; save it as a Paradox 7 table in the old program first")
                 .arg(version));
    const quint32 encryption = at<quint32>(header, EncryptionAt);
    if ((encryption != 0 && encryption != NotEncrypted) ||
        at<quint32>(header, EncryptionLaterAt) != 0)
        fail(QStringLiteral("is encrypted; remove the password in the old program first"));
    // With a header of 2048 bytes and 3 blocks of 4096, the file needs at least 14336 bytes; a
    // longer one passes.
    if (file.size() < headerSize + fileBlocks * blockSize)
        fail(QStringLiteral("is damaged: its header promises %1 blocks of %2 bytes after %3 "
                            "bytes of header, the file has %4 bytes")
                 .arg(fileBlocks)
                 .arg(blockSize)
                 .arg(headerSize)
                 .arg(file.size()));

    // The data blocks, from the first along their links: each once, each in the file.
    qint64 rows = 0;
    // Stops a chain that runs in a circle: no block is visited twice, so the loop ends after at
    // most fileBlocks rounds.
    QSet<int> seen;
    // Blocks are numbered from 1, and a link of 0 ends the chain. A table without blocks skips the
    // walk, whatever its first block field holds.
    for (int block = fileBlocks == 0 ? 0 : at<quint16>(header, FirstBlockAt); block != 0;) {
        if (block > fileBlocks)
            fail(QStringLiteral("is damaged: a block links to block %1 of %2")
                     .arg(block)
                     .arg(fileBlocks));
        if (seen.contains(block))
            fail(QStringLiteral("is damaged: its blocks link in a circle at block %1").arg(block));
        seen.insert(block);
        // Block 1 starts right behind the header: with a header of 2048 bytes and blocks of 4096,
        // block 3 starts at 10240.
        if (!file.seek(headerSize + (block - 1) * blockSize))
            fail(file.errorString());
        const QByteArray head = file.read(BlockHeaderSize);
        if (head.size() != BlockHeaderSize)
            fail(QStringLiteral("is damaged: block %1 cannot be read").arg(block));
        // The offset of the block's last record, negative in an empty block.
        const qint16 lastRecord = at<qint16>(head, 4);
        // The offset counts from the block's first record, so 0 means one row; an offset of 200
        // with records of 50 bytes means 200 / 50 + 1 = 5 rows.
        if (lastRecord >= 0)
            rows += lastRecord / recordSize + 1;
        block = at<quint16>(head, 0);
    }
    // Catches a chain that ends too early: rows in blocks that no link reaches are missing from
    // the sum.
    if (rows != qint64(recordCount))
        fail(QStringLiteral("is damaged: its header counts %1 rows, its blocks hold %2")
                 .arg(recordCount)
                 .arg(rows));
}

} // namespace zettlix
