// The memo file (.mb) beside an old table, read through the pointer that a record's memo
// field holds: the blob blocks of type 2 and the small blobs of type 3.
//
// The input: one byte n, then the memo field of a record (n % 64 leading bytes of the
// text, then its 10-byte pointer), then the memo file.
#include "Exception.h"
#include "FuzzSupport.h"
#include "MemoFile.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t fieldLength = data[0] % 64 + 10;
    if (size < 1 + fieldLength)
        return 0;
    const QString path = QDir(zettlix::fuzz::folder()).filePath(QStringLiteral("notiz.mb"));
    zettlix::fuzz::writeFile(path, data + 1 + fieldLength, size - 1 - fieldLength);

    const zettlix::MemoPointer memo =
        zettlix::MemoPointer::fromField(reinterpret_cast<const char*>(data + 1), int(fieldLength));
    try {
        zettlix::MemoFile file(path);
        const QByteArray text = file.read(memo);
        if (quint32(text.size()) != memo.length)
            zettlix::fuzz::fail("the text read is not as long as its record says");
    } catch (const zettlix::Exception&) {
        // A memo refused with a message: the row is refused, the import goes on.
    }
    return 0;
}
