#pragma once

namespace zettlix {

class Application;

// What the files of the notes window share: the window shell (TZettlixForm.cpp), its
// note commands (TZettlixFormCommands.cpp) and its recycle bin (TZettlixFormBin.cpp).
namespace zettlixform {

Application& app();
// Tells the change watcher that the next refresh is the user's own doing.
void ignoreNextChange();

} // namespace zettlixform
} // namespace zettlix
