#pragma once

#include <QString>

#include <vector>

namespace zettlix {

// The versions of the notes in an SQLite file: every state a note's text, subject or
// privacy was saved in, and the state it was deleted in, with who wrote it and when,
// kept by triggers whatever program writes. Each save keeps its note's newest "most"
// versions. (Thinning the older ones costs a save a third more, even where it does not run,
// since SQLite builds every trigger into each statement it prepares: the history thins a
// note's versions as it reads them.)
class SqliteVersions
{
public:
    struct Object
    {
        QString name;
        QString sql;
    };

    // What a file gets, in order; each is added where it is missing.
    static std::vector<Object> objects();
};

} // namespace zettlix
