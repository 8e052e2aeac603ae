#pragma once

#include "ChangeJournal.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace zettlix {

struct DatabaseLocation;

// Which of other users' changes this user has not seen yet, per note: the last change
// by somebody else since the user last looked at the note. Remembered per user and
// database in the user's state folder ($XDG_STATE_HOME/zettlix), so that marks outlast a
// restart; a database never seen before starts with none.
//
// A mark costs a few bytes, whatever their number: a program that writes 300,000 notes
// at once marks them all. Changes of one kind by one author within one minute are kept
// once, as the hint tells them; each note keeps only its key as a number.
class SeenChanges
{
public:
    // Who changed a note, how, and when (to the minute).
    struct Change
    {
        JournalEntry::Kind kind = JournalEntry::Kind::Changed;
        QString who;
        QDateTime at; // UTC, whole minutes
    };

    SeenChanges(const DatabaseLocation& location, QString user);
    ~SeenChanges();
    SeenChanges(const SeenChanges&) = delete;
    SeenChanges& operator=(const SeenChanges&) = delete;

    // The program starts watching: a database this user has never seen starts from now.
    void begin(Session& session);
    // Reads the journal since what is settled and works out the marks. What it found is
    // written by save(), which its owner calls when it is at ease (and the destructor).
    void refresh(Session& session);

    // Whether a note of this time stamp (TopicRows' seconds) may be marked: most notes are
    // passed by on this.
    bool mayBeMarked(qint64 zeitmarke) const;
    // The unseen change of a note, by its key (NoteKey), or none.
    const Change* markOf(quint64 note) const;
    // The journal number of the first change of a marked note the user has not seen: the
    // note as the user last saw it is the one before it. 0 for a note without a mark.
    qint64 firstUnseenOf(quint64 note) const;
    // The user has looked at the note.
    void clear(quint64 note);
    int count() const { return m_count; }

    // Where it is remembered.
    QString filePath() const;
    // Writes what changed since the last write; a look at a note is remembered lazily.
    void save();

private:
    struct Mark
    {
        quint64 note = 0;
        qint64 zeitmarke = 0;
        quint32 id = 0;     // the journal entry's number, counted from m_idBase
        quint32 change = 0; // into m_changes; Cleared once looked at
        quint32 first = 0;  // the first unseen entry's number, counted from m_idBase
        quint32 spare = 0;  // written with the mark: no stray bytes in the file
    };
    static constexpr quint32 Cleared = 0xffffffffu;

    void load();
    bool loadFile();
    bool loadOldFile();
    void ensureLoaded();
    quint32 changeOf(const JournalEntry::Kind kind, const QString& who, const QDateTime& at);
    void put(quint64 note, qint64 zeitmarke, qint64 id, quint32 change);
    void remove(quint64 note);
    const Mark* find(quint64 note) const;
    // Drops cleared marks and changes no mark refers to, and indexes the rest.
    void compact();
    void reindex();
    static std::size_t filterBit(qint64 zeitmarke);

    QString m_fileName;
    QString m_description;
    QString m_user;
    bool m_loaded = false;
    bool m_dirty = false;
    // Every entry up to this number has been read for good; its marks are kept below.
    qint64 m_settled = -1;
    qint64 m_idBase = 0;
    // Notes looked at whose change is not settled yet: the number of that change.
    QHash<quint64, qint64> m_seen;
    std::vector<Change> m_changes;
    std::vector<Mark> m_marks;
    // Open addressing over m_marks: an index plus one, 0 for a free slot.
    std::vector<quint32> m_slots;
    // A bit per hashed time stamp of a mark.
    std::array<quint64, 1024> m_filter{};
    int m_count = 0;
};

} // namespace zettlix
