#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace zettlix {

class Session;

// A note purged from the bin, as its last version keeps it.
struct PurgedNote
{
    qint64 version = 0;
    QString zeitmarke; // as stored
    QString absender;
    QString betref;
    QString text;
    bool isPrivate = false;
    QDateTime deletedAt; // UTC
    QString deletedBy;   // empty: a program that did not say
};

// The notes purged from the bin that a user may bring back from their last version: their
// own, and anybody's public ones. A note comes back as it went to the bin, under its key.
class PurgedNotes
{
public:
    // Newest deletion first; at most `most`.
    static std::vector<PurgedNote> all(Session& session, const QString& user, int most = 1000);
    // False, with nothing written, when the note is no longer purged: back already, or
    // another note holds its key.
    static bool bringBack(Session& session, const PurgedNote& note);
};

} // namespace zettlix
