// A note's history: its versions, and one of them brought back.

#include "Application.h"
#include "DateTimeText.h"
#include "Exception.h"
#include "HistoryKeep.h"
#include "IniFile.h"
#include "NoteHistory.h"
#include "NoteKey.h"
#include "NotizDataModule.h"
#include "PurgedNotes.h"
#include "Session.h"
#include "SettingsKeys.h"
#include "TDataTopik.h"
#include "TGeloeschtForm.h"
#include "TTopikListe.h"
#include "TVerlaufForm.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"
#include "TopicRows.h"
#include "ZettlixFormShared.h"

#include <QScopeGuard>
#include <QTreeView>

namespace zettlix {

using zettlixform::app;
using zettlixform::editStoredNote;
using zettlixform::ignoreNextChange;
using zettlixform::noteOf;

// Tells the user when there is no history, so callers just stop on false.
bool TZettlixForm::historyKept(Session& session)
{
    if (NoteHistory::isKept(session))
        return true;
    app().messageBox(tr("Diese Datenbank führt keinen Verlauf der Notizen; zettlix-pg-setup "
                        "richtet ihn auf dem Server ein."),
                     app().title(), MessageFlags::Ok | MessageFlags::IconInformation);
    return false;
}

// Brings the limits from the settings into the database. A value below 1 counts as not set and
// leaves the database's own limit: with 0 days and 20 versions set, and 90 and 50 stored, 90 and
// 20 are written.
void TZettlixForm::keepHistoryAsSet(const IniFile& settings)
{
    const int days = std::min(settings.read(SettingsKeys::VerlaufTage), HistoryKeep::LongestDays);
    const int most = settings.read(SettingsKeys::VerlaufFassungen);
    if (days < 1 && most < 1)
        return;
    Session& session = NotizDataModule->session();
    try {
        if (!NoteHistory::isKept(session))
            return;
        const HistoryKeep kept = HistoryKeep::of(session);
        const HistoryKeep wanted{days < 1 ? kept.days : days, most < 1 ? kept.most : most};
        // Equal limits cause no write.
        if (wanted != kept)
            HistoryKeep::store(session, wanted);
    } catch (const Exception& error) {
        // A failure here is only logged, and the caller goes on with the limits the database has.
        qWarning("Zettlix.ini: [Verlauf] is not applied, the database keeps its own: %s",
                 qPrintable(error.message()));
    }
}

void TZettlixForm::VerlaufClick(QObject*)
{
    if (!onNotesPage())
        return;
    // The note is copied out before SettleEdit, since a save there rebuilds the tree and the node
    // may no longer fit.
    const std::optional<TDataTopik> topic = noteOf(TopicsTreeView->currentIndex());
    if (!topic || !SettleEdit())
        return;
    Session& session = NotizDataModule->session();
    if (!historyKept(session))
        return;
    const QDateTime stamp = textToDateTime(topic->Zeitmarke);
    const QString user = TaskMainForm ? TaskMainForm->CurrentUserName() : QString();
    // The form gets functions instead of data, so it can read the versions and the current text
    // again after a restore. The note is captured by value; the session by reference, as the form
    // lives only within this call.
    TVerlaufForm::Source source;
    source.versions = [&session, user, stamp, topic] {
        return NoteHistory::of(session, user, stamp, topic->Absender, topic->Betref);
    };
    // A note that is no longer stored gives an empty text.
    source.current = [topic] {
        Table& table = NotizDataModule->SpeichernTable;
        return table.findKey({topic->Zeitmarke, topic->Absender, topic->Betref})
                   ? NotizDataModule->SpeichernTableNotiz.asString()
                   : QString();
    };
    // The form hands back the current text it showed, which restoreVersion needs to notice another
    // user's save.
    source.restore = [this, topic](const NoteVersion& version, const QString& shown) {
        restoreVersion(*topic, version, shown);
    };
    const qint64 firstUnseen = TopikListe->Marks.firstUnseenOf(
        NoteKey::of(TopicRows::secondsOf(stamp), topic->Absender, topic->Betref));
    // lastSeen stays unset when the marks know of no unseen change to this note.
    if (firstUnseen > 0)
        source.lastSeen = [&session, firstUnseen](const std::vector<NoteVersion>& versions) {
            return NoteHistory::lastSeen(session, versions, firstUnseen);
        };
    TVerlaufForm form(topic->Betref, std::move(source), this);
    form.exec();
    // A restore may have changed the stored text, so the selected note is shown anew.
    TopikListe->ShowSelected();
}

void TZettlixForm::GeloeschteClick(QObject*)
{
    if (!SettleEdit())
        return;
    Session& session = NotizDataModule->session();
    if (!historyKept(session))
        return;
    const QString user = TaskMainForm ? TaskMainForm->CurrentUserName() : QString();
    // Set by the callback below while the form runs, so the tree is rebuilt once at the end,
    // however many notes came back.
    bool broughtBack = false;
    TGeloeschtForm::Source source;
    source.notes = [&session, user] { return PurgedNotes::all(session, user); };
    source.bringBack = [&session, &broughtBack](const PurgedNote& note) {
        if (PurgedNotes::bringBack(session, note)) {
            ignoreNextChange();
            broughtBack = true;
            return true;
        }
        app().messageBox(tr("Die Notiz „%1“ ist nicht mehr endgültig gelöscht: sie ist schon "
                            "zurückgeholt, oder eine andere Notiz trägt ihren Schlüssel.")
                             .arg(note.betref),
                         app().title(), MessageFlags::Ok | MessageFlags::IconInformation);
        return false;
    };
    TGeloeschtForm form(std::move(source), this);
    form.exec();
    if (broughtBack)
        TopikListe->Rebuild();
}

// Writes an old version's text as the note's current one, through the same table edit a save uses.
// It gives up without writing when the note is gone, was changed meanwhile, or has that text
// already.
void TZettlixForm::restoreVersion(const TDataTopik& note, const NoteVersion& version,
                                  const QString& shownCurrent)
{
    app().cursor().set(Cursor::HourGlass);
    Table& table = NotizDataModule->SpeichernTable;
    // Runs on each way out, early returns and exceptions included, so the row is never left in
    // edit.
    const auto cleanUp = qScopeGuard([&table] {
        table.cancel();
        app().cursor().set(Cursor::Default);
    });
    // The callback can be empty because the guard above cancels the table's edit.
    editStoredNote(note, [] {});
    if (!table.editing()) {
        app().messageBox(tr("Die Notiz „%1“ gibt es nicht mehr.").arg(note.Betref), app().title(),
                         MessageFlags::Ok | MessageFlags::IconInformation);
        return;
    }
    // A save of another user since the history was shown is not overwritten.
    if (NotizDataModule->SpeichernTableNotiz.asString() != shownCurrent) {
        app().messageBox(tr("Die Notiz „%1“ wurde inzwischen geändert; nichts wurde "
                            "überschrieben. Der Verlauf zeigt nun auch die neue Fassung.")
                             .arg(note.Betref),
                         app().title(), MessageFlags::Ok | MessageFlags::IconInformation);
        return;
    }
    // The stored text equals shownCurrent here, so posting the same text would change nothing.
    if (version.text == shownCurrent)
        return;
    NotizDataModule->SpeichernTableNotiz.setAsString(version.text);
    table.post();
    // Reached only after a successful post: the early returns wrote nothing, so there is no change
    // of our own to ignore.
    ignoreNextChange();
}

} // namespace zettlix
