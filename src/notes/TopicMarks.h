#pragma once

#include "SeenChanges.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zettlix {

class Session;

// The marks of the topic tree: a note that another user created, changed or restored
// since this user last looked at it is bold, carries a small mark, and its hint says who
// and when. Looking at the note clears its mark, for good.
class TopicMarks
{
    Q_DECLARE_TR_FUNCTIONS(TopicMarks)

public:
    TopicMarks();
    ~TopicMarks();

    // The program's record of what the user has seen, kept up to date as changes are
    // announced; without one the marks keep a record of their own.
    void share(SeenChanges* seen) { m_shared = seen; }
    // Before a rebuild: reads the changes not yet seen.
    void refresh(Session& session, const QString& user);
    // Whether a note of this time stamp (TopicRows' seconds) may have a mark: most rows
    // are passed by on this.
    bool mayBeMarked(qint64 zeitmarke) const { return m_seen && m_seen->mayBeMarked(zeitmarke); }
    // The change not yet seen of a note in the tree, by the note's key (NoteKey), or null.
    const SeenChanges::Change* markOf(quint64 note) const;
    // After a rebuild: tells how many nodes were marked.
    void announce();
    // The user looks at the note.
    void clear(quint64 note);
    // The journal number of the first change of a note the user had not seen, while it is
    // marked and once the look at it cleared the mark; 0 for any other.
    qint64 firstUnseenOf(quint64 note) const;

    // A deleted note's change not yet seen, by the note's key, or null; the bin shows it.
    const SeenChanges::Change* deletionOf(quint64 note) const;
    // The user looks at the deleted note.
    void clearDeletion(quint64 note);
    // The hint of the note, or bin row, the user looked at last, whose mark the look
    // cleared; empty for any other. A screen reader asks for it only once the row is
    // current, after the look.
    QString lookedAtHint(quint64 note) const;
    // Told after a refresh, when the marks of the bin may have changed.
    std::function<void()> onRefreshed;
    static QIcon markImage();
    // A note's picture with the mark.
    static QIcon markedNoteImage();

    // How many nodes carry a mark; told whenever it changes.
    int count() const { return m_count; }
    void setCount(int count);
    std::function<void(int)> onCountChanged;

    static QString hintOf(const SeenChanges::Change& change);
    // The same, once per kind, author and minute: changes come in bursts.
    QString cachedHintOf(const SeenChanges::Change& change);

private:
    // A look at a note is written a moment later, with the looks that follow it.
    void saveSoon();
    void rememberLook(quint64 note, const SeenChanges::Change& mark);

    SeenChanges* m_seen = nullptr;
    std::unique_ptr<SeenChanges> m_own;
    SeenChanges* m_shared = nullptr;
    QString m_database; // which database m_own remembers
    QHash<QString, QString> m_hints;
    int m_count = 0;
    QTimer m_save;
    std::optional<quint64> m_lookedAt;
    QString m_lookedAtHint;
    qint64 m_lookedAtFirstUnseen = 0;
};

} // namespace zettlix
