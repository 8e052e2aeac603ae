/*
 * Tells the fixed nodes from notes by the subject alone.
 */
#include "TDataTopik.h"

namespace zettlix {

TDataTopik* DataTopik = nullptr;

bool TDataTopik::IsFixedNode() const
{
    return Betref == RootKey || Betref == PrivatKey || Betref == OffentlichKey;
}

} // namespace zettlix
