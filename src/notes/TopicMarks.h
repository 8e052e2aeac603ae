#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zettlix {

class SeenChanges;
class Session;
struct DatabaseLocation;
struct JournalEntry;

// The marks of the topic tree: a note that another user created, changed or restored
// since this user last looked at it is bold, carries a small mark, and its hint says who
// and when. Looking at the note clears its mark, for good.
class TopicMarks
{
    Q_DECLARE_TR_FUNCTIONS(TopicMarks)

public:
    TopicMarks();
    ~TopicMarks();

    // Before a rebuild: reads the changes not yet seen.
    void refresh(Session& session, const QString& user);
    // Whether a note of this time stamp (TopicRows' seconds) may have a mark: most rows
    // are passed by on this.
    bool mayBeMarked(qint64 zeitmarke) const { return m_times.contains(zeitmarke); }
    // The change not yet seen of a note in the tree, by the note's key, or null.
    const JournalEntry* markOf(const QString& noteKey) const;
    // After a rebuild: tells how many nodes were marked.
    void announce();
    // The user looks at the note.
    void clear(const QString& noteKey);

    // A deleted note's change not yet seen, by the note's key, or null; the bin shows it.
    const JournalEntry* deletionOf(const QString& noteKey) const;
    // The user looks at the deleted note.
    void clearDeletion(const QString& noteKey);
    // Told after a refresh, when the marks of the bin may have changed.
    std::function<void()> onRefreshed;
    static QIcon markImage();
    // A note's picture with the mark.
    static QIcon markedNoteImage();

    // How many nodes carry a mark; told whenever it changes.
    int count() const { return m_count; }
    void setCount(int count);
    std::function<void(int)> onCountChanged;

    static QString hintOf(const JournalEntry& entry);
    // The same, once per kind, author and minute: changes come in bursts.
    QString cachedHintOf(const JournalEntry& entry);

private:
    std::unique_ptr<SeenChanges> m_seen;
    QString m_database;   // which database m_seen remembers
    QSet<qint64> m_times; // of the marked notes
    QHash<QString, QString> m_hints;
    int m_count = 0;
};

} // namespace zettlix
