#pragma once

namespace zettlix {

class Session;

// How long a database keeps its notes' versions: every version of the last `days`, at
// most `most` of a note, and of older ones the last of each month. The database holds it
// for everybody who writes; on a server only its owner may change it.
struct HistoryKeep
{
    static constexpr int DefaultDays = 90;
    static constexpr int DefaultMost = 100;
    // A hundred years: a longer span is past any time the database can compute.
    static constexpr int LongestDays = 36500;

    int days = DefaultDays;
    int most = DefaultMost;

    bool operator==(const HistoryKeep&) const = default;

    static HistoryKeep of(Session& session);
    // Throws EDatabaseError where the database refuses this user.
    static void store(Session& session, const HistoryKeep& keep);
};

} // namespace zettlix
