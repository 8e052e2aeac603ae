#pragma once

#include <QByteArray>
#include <QString>

namespace zettlix {

// A file read whole and without waiting: a named pipe, a device or a folder in its place
// is no file (reading a pipe nobody writes to would wait for ever).
struct PlainFile
{
    enum class Status
    {
        Read,
        Missing,
        NotAFile,
        TooLarge,
        Unreadable,
    };

    Status status = Status::Missing;
    QByteArray content;
    QString error; // what the system said, for Unreadable

    static PlainFile read(const QString& path, qint64 largest = 1 << 20);
    // Something is at the path, and it is not a plain file.
    static bool isSomethingElse(const QString& path);
};

} // namespace zettlix
