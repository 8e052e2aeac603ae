#pragma once

#include "NotesWindowProvider.h"

namespace zettlix {

// Opens the notes window over the note database behind the alias "Zettlix".
class TZettlixFormProvider final : public NotesWindowProvider
{
public:
    void Open(TTaskMainForm& owner) override;
    void Focus() override;
    void EndUnasked() override;
    void LastWords() override;
};

} // namespace zettlix
