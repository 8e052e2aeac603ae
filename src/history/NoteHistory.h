#pragma once

#include "NoteVersion.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace zettlix {

class Session;

// A note's versions as the engines keep them: newest first, back through its renames to
// its first save. A user reads only what they may read of the notes: the versions of
// public notes and of their own private ones.
class NoteHistory
{
public:
    // Whether the database keeps versions (a server not yet set up for them does not).
    static bool isKept(Session& session);
    static std::vector<NoteVersion> of(Session& session, const QString& user,
                                       const QDateTime& zeitmarke, const QString& absender,
                                       const QString& betref);
    // Thins the versions of the sender's notes of that second that are older than the days
    // kept to the last of each month. The server does so itself; so does nothing that
    // cannot write.
    static void thin(Session& session, const QDateTime& zeitmarke, const QString& absender);
};

} // namespace zettlix
