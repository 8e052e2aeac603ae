#pragma once

#include "ChangeJournal.h"

#include <QHash>
#include <QString>

namespace zettlix {

struct DatabaseLocation;

// Which of other users' changes this user has not seen yet, per note: the last change
// by somebody else since the user last looked at the note. Remembered per user and
// database in the user's state folder ($XDG_STATE_HOME/zettlix), so that marks outlast a
// restart; a database never seen before starts with none.
class SeenChanges
{
public:
    SeenChanges(const DatabaseLocation& location, QString user);

    // The program starts watching: a database this user has never seen starts from now.
    void begin(Session& session);
    // Reads the journal since what is settled and works out the marks.
    void refresh(Session& session);
    // The unseen change of a note, or null.
    const JournalEntry* markOf(const QString& noteKey) const;
    const QHash<QString, JournalEntry>& marks() const { return m_marks; }
    // The user has looked at the note.
    void clear(const QString& noteKey);

    // Where it is remembered.
    QString filePath() const;

private:
    void load();
    void save() const;

    QString m_fileName; // in the state folder
    QString m_description;
    QString m_user;
    // Every entry up to this number has been read for good; its marks are kept below.
    qint64 m_settled = -1;
    // Notes looked at whose change is not settled yet: the number of that change.
    QHash<QString, qint64> m_seen;
    // The marks shown, a month at most; remembered with the rest.
    QHash<QString, JournalEntry> m_marks;
};

} // namespace zettlix
