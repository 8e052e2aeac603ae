#pragma once

#include <QString>

#include <vector>

namespace zettlix {

// The versions of the notes in an SQLite file: every state a note's text, subject or
// privacy was saved in, and the state it was deleted in, with who wrote it and when,
// kept by triggers whatever program writes. Each save also prunes its note's versions:
// the newest "most" stay, and of those older than "days" the last of each month.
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
