#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace zettlix {

class Session;

// One entry of the journal the database keeps of the notes' changes.
struct JournalEntry
{
    enum class Kind
    {
        New,
        Changed,
        Deleted,
        Restored,
    };

    qint64 id = 0;
    QDateTime at; // UTC
    Kind kind = Kind::Changed;
    QString noteKey; // see ChangeJournal::keyOf
    QString who;     // empty: a program that did not say
};

// Reads the journal: the newest entry's number, and the entries after a number, in the
// order they were made. The engine lets a user read only what they may read of the notes.
class ChangeJournal
{
public:
    static qint64 lastId(Session& session);
    static std::vector<JournalEntry> since(Session& session, qint64 id);

    // A note's key as one text: its time stamp ("yyyy-MM-dd HH:mm:ss", however the
    // database keeps it), sender and subject.
    static QString keyOf(const QString& zeitmarke, const QString& absender, const QString& betref);
    static QString keyOf(const QDateTime& zeitmarke, const QString& absender,
                         const QString& betref);
};

} // namespace zettlix
