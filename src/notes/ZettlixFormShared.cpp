#include "ZettlixFormShared.h"

#include "Application.h"
#include "Errors.h"
#include "NotizDataModule.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"
#include "TTopikListe.h"
#include "TaskMainForm.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace zettlix::zettlixform {

Application& app()
{
    return *Application::instance();
}

EDBEngineError keptOnClipboard(const std::exception& e, const QString& words)
{
    QGuiApplication::clipboard()->setText(words);
    const QString message =
        withFullStop(exceptionMessage(e)) + u' ' +
        QCoreApplication::translate("TZettlixForm", "Ihr Text ist in der Zwischenablage.");
    if (const auto* engine = dynamic_cast<const EDBEngineError*>(&e))
        return EDBEngineError(message, engine->errors());
    return EDBEngineError(message, {});
}

void ignoreNextChange()
{
    if (TaskMainForm && TaskMainForm->Watcher())
        TaskMainForm->Watcher()->SetIgnoreNextChange(true);
}

// The note a node stands for (which becomes the current topic), or none for the root,
// a group, or no node.
std::optional<TDataTopik> noteOf(const QModelIndex& node)
{
    DataTopik = TopikListe->RecordOf(node);
    if (!DataTopik || DataTopik->IsFixedNode())
        return std::nullopt;
    return *DataTopik;
}

// Finds a note's row in the notes table by its key and starts editing it; a row that is
// no longer there leaves nothing edited. When the edit fails, undo runs first.
void editStoredNote(const TDataTopik& topic, const std::function<void()>& undo)
{
    Table& table = NotizDataModule->SpeichernTable;
    if (!table.findKey({topic.Zeitmarke, topic.Absender, topic.Betref}))
        return;
    try {
        table.edit();
    } catch (...) {
        undo();
        throw;
    }
}

// A command that writes the row it is editing: when the find found no row, the note was
// deleted by another user after it was shown.
void checkEditing(const Table& table)
{
    if (!table.editing())
        throw EDBEngineError::recordChanged();
}

} // namespace zettlix::zettlixform
