#pragma once

#include "TopicRows.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace zettlix {

class Session;
class TNotizDataModule;

// Where the topic list of a user comes from: one forward-only read of the topics query,
// and after it, from the journal, which notes changed since. A change is told as the
// times of the notes it touched: every row of such a time goes, and the rows of these
// times that the user may now see come back at the very place a full read would give
// them, as the database itself counts it.
class TopicSource
{
public:
    struct Inserted
    {
        TopicRows::Group group = TopicRows::Offentlich;
        int index = 0; // in its group, once every row before it is in place
        qint64 zeitmarke = TopicRows::NoTime;
        QString absender;
        QString betref;
    };
    struct Changes
    {
        std::vector<qint64> times;      // sorted; every row of these times goes
        std::vector<Inserted> inserted; // then these come, by group and index
        // Rows of each group afterwards, where the journal may not tell every change.
        std::optional<std::array<int, TopicRows::GroupCount>> counts;
    };

    // More changes than this, and a full read is faster.
    static constexpr int MaxChangedTimes = 64;
    static constexpr int MaxEntries = 256;

    // Reads every note the user may see, and where the journal stands.
    void readAll(TNotizDataModule& module, const QString& user, TopicRows& rows);
    // What changed since the last read, which it then counts as read; nothing when the
    // journal cannot tell exactly (another user, rows of odd forms, too many changes):
    // the caller reads all. shown: the rows as the caller holds them now.
    std::optional<Changes> changesSince(TNotizDataModule& module, const QString& user,
                                        const TopicRows& shown);
    // The next call of changesSince tells nothing: a full read must come first.
    void forget() { m_from = -1; }

private:
    // A time stamp that changes touched, with the last subject and group they gave it.
    struct ChangedTime
    {
        qint64 zeitmarke = TopicRows::NoTime;
        QString betref;
        bool privat = false;
    };
    // The entries after m_from not applied yet, by time; their numbers go to read.
    std::optional<std::vector<ChangedTime>> changedTimes(Session& session,
                                                         QSet<qint64>& read) const;
    // The entries after `from`, all of which the rows read show already.
    static QSet<qint64> entriesAfter(Session& session, qint64 from);

    QString m_user;
    qint64 m_from = -1; // journal entries after this number are read
    // Of those, the ones the rows show already: on a server, an entry may commit after
    // later ones, so entries of the last minute are read again until they settle.
    QSet<qint64> m_applied;
    QElapsedTimer m_readAt;
};

} // namespace zettlix
