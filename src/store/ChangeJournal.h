#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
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

// An entry as read, its note's key as it is stored.
struct JournalRow
{
    qint64 id = 0;
    QDateTime at; // UTC
    JournalEntry::Kind kind = JournalEntry::Kind::Changed;
    QVariant zeitmarke; // the stored time stamp's text
    QString absender;
    QString betref;
    QString who;
};

// Reads the journal: the newest entry's number, and the entries after a number, in the
// order they were made. The engine lets a user read only what they may read of the notes.
class ChangeJournal
{
public:
    static qint64 lastId(Session& session);
    static std::vector<JournalEntry> since(Session& session, qint64 id);
    // The same, one entry at a time: a program that wrote 300,000 notes leaves as many.
    static void read(Session& session, qint64 id,
                     const std::function<void(const JournalRow&)>& row);

    // A note's key as one text: its time stamp ("yyyy-MM-dd HH:mm:ss", however the
    // database keeps it), sender and subject.
    static QString keyOf(const QString& zeitmarke, const QString& absender, const QString& betref);
    static QString keyOf(const QDateTime& zeitmarke, const QString& absender,
                         const QString& betref);
};

} // namespace zettlix
