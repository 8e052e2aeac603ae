#pragma once

#include <QStringView>
#include <QtGlobal>

namespace zettlix {

// A note's key (time stamp, sender, subject) as one number, the same in every run and on
// every machine: what the marks of other users' changes are kept by. The time stamp is
// TopicRows' seconds of the stored text; two notes of one key are one note.
class NoteKey
{
public:
    static quint64 of(qint64 zeitmarke, QStringView absender, QStringView betref);
    // The same, with the sender's part worked out once: of(zeitmarke, part(absender), betref).
    static quint64 part(QStringView text);
    static quint64 of(qint64 zeitmarke, quint64 absenderPart, QStringView betref);
};

} // namespace zettlix
