/*
 * Opens a Paradox table through pxlib, checks it, and hands out records as raw bytes from which
 * single values are decoded. The constructor copies the counts, code page and field layout out of
 * pxlib's header; record() fetches the bytes of a row, and alpha() and number() decode them at a
 * field's offset. pxlib reports trouble to onError, which keeps the text in m_lastError until a
 * caller of fail() puts it into the ImportError.
 */
#include "ParadoxTable.h"

#include "BlockChain.h"
#include "ImportError.h"
#include "Pxlib.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace zettlix {

ParadoxTable::ParadoxTable(const QString& path) : m_path(path)
{
    // pxlib opens with fopen: a pipe or a device in the table's place would be read from
    // (or waited on) as if it were one.
    const QFileInfo info(path);
    if (!info.exists())
        fail(QStringLiteral("does not exist"));
    if (!info.isFile())
        fail(QStringLiteral("is not a plain file"));
    BlockChain::check(path);

    static std::once_flag booted;
    // pxlib's global setup runs once per process, however many tables are opened.
    std::call_once(booted, [] { PX_boot(); });
    // The last argument comes back as self in onError, so the object must stay at one address; the
    // deleted copy operations ensure that.
    m_doc.reset(PX_new3(&ParadoxTable::onError, nullptr, nullptr, nullptr, this));
    if (!m_doc)
        fail(QStringLiteral("cannot be read: out of memory"));
    if (PX_open_file(m_doc.get(), QFile::encodeName(path).constData()) < 0)
        fail(QStringLiteral("is no Paradox table or its header is damaged (%1)").arg(m_lastError));

    const pxhead_t& head = *m_doc->px_head;
    m_recordCount = head.px_numrecords;
    m_recordSize = head.px_recordsize;
    m_codePage = head.px_doscodepage;
    const qint64 blockSize = qint64(head.px_maxtablesize) * 1024;
    // A header of 2048 bytes and 3 blocks of 4 KiB need 2048 + 3 * 4096 = 14336 bytes. A shorter
    // file is refused, a longer one passes; 64-bit arithmetic keeps the product from overflowing.
    const qint64 expected = qint64(head.px_headersize) + qint64(head.px_fileblocks) * blockSize;
    if (m_recordCount < 0 || m_recordSize <= 0 || blockSize <= 0 || info.size() < expected)
        fail(QStringLiteral("is damaged: its header does not fit the file"));

    // Fields lie back to back, so each starts where the lengths before it end: lengths 8, 20 and 1
    // give offsets 0, 8 and 28, and a sum of 29.
    int offset = 0;
    for (int i = 0; i < head.px_numfields; ++i) {
        const pxfield_t& field = head.px_fields[i];
        m_fields.push_back({QString::fromLatin1(field.px_fname ? field.px_fname : ""),
                            field.px_ftype, field.px_flen, offset});
        offset += field.px_flen;
    }
    // With any other sum the offsets could point at the wrong bytes or past the end of the record.
    if (offset != m_recordSize)
        fail(QStringLiteral("is damaged: its fields take %1 bytes of a record of %2")
                 .arg(offset)
                 .arg(m_recordSize));
}

ParadoxTable::~ParadoxTable() = default;

void ParadoxTable::Closer::operator()(px_doc* doc) const
{
    PX_close(doc);
    PX_delete(doc);
}

void ParadoxTable::fail(const QString& what) const
{
    throw ImportError(QStringLiteral("%1 %2.").arg(QDir::toNativeSeparators(m_path), what));
}

void ParadoxTable::onError(px_doc*, int, const char* message, void* self)
{
    static_cast<ParadoxTable*>(self)->m_lastError = QString::fromLocal8Bit(message);
}

QByteArray ParadoxTable::record(int index) const
{
    QByteArray bytes(m_recordSize, Qt::Uninitialized);
    int deleted = 0;
    // Cleared so that a failure here is not explained with the message of an earlier one.
    m_lastError.clear();
    if (!PX_get_record2(m_doc.get(), index, bytes.data(), &deleted, nullptr))
        fail(QStringLiteral("is damaged: row %1 cannot be read (%2)")
                 .arg(index + 1)
                 .arg(m_lastError));
    return bytes;
}

char* ParadoxTable::at(const QByteArray& record, const ParadoxField& field) const
{
    // pxlib takes a mutable pointer but only reads.
    return const_cast<char*>(record.constData()) + field.offset;
}

std::optional<QByteArray> ParadoxTable::alpha(const QByteArray& record,
                                              const ParadoxField& field) const
{
    char* value = nullptr;
    // An empty field and a failed decoding both come back as no value.
    if (PX_get_data_alpha(m_doc.get(), at(record, field), field.length, &value) <= 0 || !value)
        return std::nullopt;
    // The copy ends at the first zero byte. pxlib allocated the value, so it goes back through the
    // document's own free function.
    QByteArray text(value);
    m_doc->free(m_doc.get(), value);
    return text;
}

std::optional<double> ParadoxTable::number(const QByteArray& record,
                                           const ParadoxField& field) const
{
    double value = 0;
    if (PX_get_data_double(m_doc.get(), at(record, field), field.length, &value) <= 0)
        return std::nullopt;
    return value;
}

} // namespace zettlix
