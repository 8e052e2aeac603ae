#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QModelIndex;

namespace zettlix {

class Application;
class EDBEngineError;
class TDataTopik;
class Table;

// What the files of the notes window share: the window shell (TZettlixForm.cpp), its
// note commands (TZettlixFormCommands.cpp), its recycle bin (TZettlixFormBin.cpp) and
// its history and the new-note dialog.
namespace zettlixform {

Application& app();
// Tells the change watcher that the next refresh is the user's own doing.
void ignoreNextChange();
// A write that failed keeps the user's words: they go to the clipboard, and the error
// to show says so.
EDBEngineError keptOnClipboard(const std::exception& e, const QString& words);

// The note a node stands for (which becomes the current topic), or none for the root,
// a group, or no node.
std::optional<TDataTopik> noteOf(const QModelIndex& node);
// Finds a note's row in the notes table by its key and starts editing it; a row that is
// no longer there leaves nothing edited. When the edit fails, undo runs first.
void editStoredNote(const TDataTopik& topic, const std::function<void()>& undo);
// A command that writes the row it is editing: when the find found no row, the note was
// deleted by another user after it was shown.
void checkEditing(const Table& table);

} // namespace zettlixform
} // namespace zettlix
