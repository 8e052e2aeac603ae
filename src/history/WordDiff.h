#pragma once

#include <QString>

#include <vector>

namespace zettlix {

// What one text became in another, word by word: the parts of the later text and, where
// words were removed, those, in reading order (removed before what replaced them).
class WordDiff
{
public:
    struct Part
    {
        enum class Kind
        {
            Same,
            Added,
            Removed,
        };
        Kind kind = Kind::Same;
        QString text;

        bool operator==(const Part&) const = default;
    };

    static std::vector<Part> between(const QString& before, const QString& after);
};

} // namespace zettlix
