#pragma once

#include <QString>

#include <exception>

namespace zettlix {

class Application;
class EDBEngineError;

// What the files of the notes window share: the window shell (TZettlixForm.cpp), its
// note commands (TZettlixFormCommands.cpp), its recycle bin (TZettlixFormBin.cpp) and
// the new-note dialog.
namespace zettlixform {

Application& app();
// Tells the change watcher that the next refresh is the user's own doing.
void ignoreNextChange();
// A write that failed keeps the user's words: they go to the clipboard, and the error
// to show says so.
EDBEngineError keptOnClipboard(const std::exception& e, const QString& words);

} // namespace zettlixform
} // namespace zettlix
