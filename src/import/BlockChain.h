#pragma once

#include <QString>

namespace zettlix {

// What a Paradox table's header and its chain of data blocks say, checked before pxlib
// opens the table: pxlib follows the chain without looking for loops, reads every field
// descriptor the header announces and loops on an encrypted table, so a damaged or
// hostile file could keep it busy for ever. Only the few header values that lead pxlib
// are read here; pxlib reads the table.
class BlockChain
{
public:
    // Throws ImportError naming the file: damaged, encrypted, or rows in its blocks that
    // its header does not count.
    static void check(const QString& path);
};

} // namespace zettlix
