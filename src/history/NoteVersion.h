#pragma once

#include <QDateTime>
#include <QString>

namespace zettlix {

// One state a note was saved in.
struct NoteVersion
{
    enum class Kind
    {
        Earlier, // the state it had before versions were kept
        New,
        Changed,
        Deleted,
        Restored,
    };

    qint64 id = 0;
    QDateTime at; // UTC; not valid for Earlier
    Kind kind = Kind::Changed;
    QString betref;
    QString text;
    bool isPrivate = false;
    QString renamedFrom; // the subject this save replaced
    QString who;         // empty: a program that did not say
};

} // namespace zettlix
