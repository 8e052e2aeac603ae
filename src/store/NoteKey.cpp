#include "NoteKey.h"

#include <cstring>

namespace zettlix {

namespace {

// A multiply-and-fold mix, eight bytes at a time: a tree of 300,000 notes hashes every
// subject at each rebuild. Fixed, not seeded: the numbers are kept in files.
constexpr quint64 Multiplier = 0x9E3779B97F4A7C15ULL;

quint64 mix(quint64 hash, quint64 word)
{
    hash = (hash ^ word) * Multiplier;
    return hash ^ (hash >> 29);
}

} // namespace

quint64 NoteKey::part(QStringView text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = std::size_t(text.size()) * sizeof(char16_t);
    quint64 hash = mix(0x51ED270B27A3C1F5ULL, size);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        quint64 word;
        std::memcpy(&word, bytes + at, 8);
        hash = mix(hash, word);
    }
    if (at < size) {
        quint64 word = 0;
        std::memcpy(&word, bytes + at, size - at);
        hash = mix(hash, word);
    }
    return hash;
}

quint64 NoteKey::of(qint64 zeitmarke, quint64 absenderPart, QStringView betref)
{
    return mix(mix(part(betref), absenderPart), quint64(zeitmarke));
}

quint64 NoteKey::of(qint64 zeitmarke, QStringView absender, QStringView betref)
{
    return of(zeitmarke, part(absender), betref);
}

} // namespace zettlix
