#pragma once

#include "NoteVersion.h"

#include <QDateTime>
#include <QString>

#include <optional>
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
    // The version a user last saw, of versions as of() gives them, when the first change
    // they had not seen is the journal's entry of that number: the one saved before it.
    // None where the note was new to them, or the journal no longer knows the entry.
    static std::optional<qint64>
    lastSeen(Session& session, const std::vector<NoteVersion>& versions, qint64 firstUnseen);
};

} // namespace zettlix
