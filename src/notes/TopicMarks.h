#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QDateTime;
class QTreeWidgetItem;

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

    // Before a rebuild: reads the changes not yet seen. The marks count anew.
    void refresh(Session& session, const QString& user);
    // Whether a note of this subject may have a mark: most rows are passed by on this.
    bool mayBeMarked(const QString& betref) const { return m_subjects.contains(betref); }
    // Marks the note's node if its note has a change not yet seen.
    void apply(QTreeWidgetItem* node, const QDateTime& zeitmarke, const QString& absender,
               const QString& betref);
    // After a rebuild: tells how many nodes were marked.
    void announce();
    // The user looks at the node's note.
    void clear(QTreeWidgetItem* node);

    // A deleted note's change not yet seen, by the note's key, or null; the bin shows it.
    const JournalEntry* deletionOf(const QString& noteKey) const;
    // The user looks at the deleted note.
    void clearDeletion(const QString& noteKey);
    // Told after a refresh, when the marks of the bin may have changed.
    std::function<void()> onRefreshed;
    static QIcon markImage();

    // How many nodes carry a mark; told whenever it changes.
    int count() const { return m_count; }
    std::function<void(int)> onCountChanged;

    static QString hintOf(const JournalEntry& entry);
    // The same, once per kind, author and minute: changes come in bursts.
    QString cachedHintOf(const JournalEntry& entry);

private:
    void setCount(int count);

    std::unique_ptr<SeenChanges> m_seen;
    QString m_database;       // which database m_seen remembers
    QSet<QString> m_subjects; // of the marked notes
    QHash<QString, QString> m_hints;
    int m_count = 0;
};

} // namespace zettlix
