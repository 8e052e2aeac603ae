#pragma once

namespace zettlix {

class TTaskMainForm;

// What the tray form needs of the notes window, which lives in a library above it.
class NotesWindowProvider
{
public:
    virtual ~NotesWindowProvider() = default;

    // Creates the data module and the notes window, shows the window until it is closed,
    // then frees the window and the module. Throws when either cannot be created.
    virtual void Open(TTaskMainForm& owner) = 0;
    // Gives the open notes window the focus.
    virtual void Focus() = 0;
    // The program ends unasked: the open window keeps what the user typed as a draft and
    // ends its edit without asking.
    virtual void EndUnasked() = 0;
    // The display went away: the open window keeps what the user typed and writes its
    // settings, asking the display nothing.
    virtual void LastWords() = 0;
};

} // namespace zettlix
