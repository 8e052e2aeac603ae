#pragma once

#include "TopicRows.h"

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace zettlix {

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
        std::vector<qint64> times;                       // sorted; every row of these times goes
        std::vector<Inserted> inserted;                  // then these come, by group and index
        std::array<int, TopicRows::GroupCount> counts{}; // rows of each group afterwards
    };

    // More notes changed than this, and a full read is faster.
    static constexpr int MaxChangedTimes = 64;

    // Reads every note the user may see, and where the journal stands.
    void readAll(TNotizDataModule& module, const QString& user, TopicRows& rows);
    // What changed since the last read, which it then counts as read; nothing when the
    // journal cannot tell exactly (another user, rows of odd forms, too many changes):
    // the caller reads all.
    std::optional<Changes> changesSince(TNotizDataModule& module, const QString& user);
    // The next call of changesSince tells nothing: a full read must come first.
    void forget() { m_from = -1; }

private:
    std::optional<std::vector<qint64>> changedTimes(TNotizDataModule& module) const;

    QString m_user;
    qint64 m_from = -1; // journal entries after this number are read
    QElapsedTimer m_readAt;
};

} // namespace zettlix
