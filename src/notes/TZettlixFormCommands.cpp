// The note commands of the notes window: editing a note's text, renaming it in the tree,
// refreshing the tree.

#include "Application.h"
#include "DateTimeText.h"
#include "Errors.h"
#include "NotizDataModule.h"
#include "OpenEdit.h"
#include "TDataTopik.h"
#include "TMenuAktiv.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"
#include "TopicsItemDelegate.h"
#include "TopicsModel.h"
#include "ZettlixFormShared.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <optional>

namespace zettlix {

using zettlixform::app;
using zettlixform::checkEditing;
using zettlixform::editStoredNote;
using zettlixform::ignoreNextChange;
using zettlixform::noteOf;

namespace {

// Whether the notes table is editing the row of this note already.
bool editing(const TDataTopik& topic)
{
    const TNotizDataModule& data = *NotizDataModule;
    return data.SpeichernTable.editing() && data.SpeichernTableBetref.asString() == topic.Betref &&
           data.SpeichernTableAbsender.asString() == topic.Absender &&
           dateTimeToText(data.SpeichernTableZeitmarke.asDateTime()) == topic.Zeitmarke;
}

bool isOutage(const EDBEngineError& e)
{
    return !e.errors().isEmpty() && e.errors().front().errorCode == EngineErrorCode::Unavailable;
}

} // namespace

void TZettlixForm::AendernZettlix(QObject*)
{
    const QModelIndex node = TopicsTreeView->currentIndex();
    if (!node.isValid() || !TopicsTreeView->isVisible())
        return;
    const std::optional<TDataTopik> topic = noteOf(node);
    if (!topic)
        return;
    if (m_edit.isOpen() && !sameNote(m_edit.note(), *topic) && !SettleEdit())
        return;
    // What was typed into this note when the program last ended unasked comes first.
    if (!m_edit.isOpen() && !m_offeringDraft)
        if (const std::optional<Draft> draft = draftOf(*topic); draft && offerDraft(*draft))
            return;
    app().cursor().set(Cursor::HourGlass);
    const auto cleanUp = qScopeGuard([] { app().cursor().set(Cursor::Default); });
    MenuAktiv->SetCommand(QStringLiteral("Speichern"), true);
    MenuAktiv->SetCommand(QStringLiteral("Abbrechen"), true);
    NotizMemo->setReadOnly(false);
    NotizMemo->setFocus();
    // "Ändern" again keeps the edit begun before, and with it the text the typed words
    // rest on: a save compares what is stored with that text, not with a newer one.
    if (m_edit.isOpen() && editing(*topic))
        return;
    m_edit.begin(*topic, NotizMemo->toPlainText());
    editStoredNote(*topic, [this] { AbbrechenZettlix(this); });
    // Another user may have changed the note since it was shown: the edit starts from
    // what is stored.
    const Table& table = NotizDataModule->SpeichernTable;
    if (table.editing()) {
        const QString stored = NotizDataModule->SpeichernTableNotiz.asString();
        if (stored != NotizMemo->toPlainText())
            NotizMemo->setPlainText(stored);
        m_edit.begin(*topic, stored);
    }
}

void TZettlixForm::SpeichernZettlix(QObject*)
{
    if (!onNotesPage())
        return;
    saveTypedText();
}

void TZettlixForm::saveTypedText()
{
    app().cursor().set(Cursor::HourGlass);
    // A refused save keeps the user's words. The rest of the command goes as it always
    // does.
    const QString typed = NotizMemo->toPlainText();
    try {
        saveMemo();
    } catch (const EDBEngineError& e) {
        // The server is away: the edit stays open with the words, to be saved when it
        // is back.
        if (isOutage(e)) {
            app().cursor().set(Cursor::Default);
            throw;
        }
        throw zettlixform::keptOnClipboard(e, typed);
    } catch (const std::exception& e) {
        throw zettlixform::keptOnClipboard(e, typed);
    }
}

bool TZettlixForm::resumeStoredEdit()
{
    // An outage ended the row's edit (or kept it from starting) while the window's edit
    // went on: it starts again from what is stored now.
    Table& table = NotizDataModule->SpeichernTable;
    if (table.editing() || !m_edit.isOpen())
        return false;
    editStoredNote(m_edit.note(), [] {});
    if (!table.editing())
        return false;
    const QString stored = NotizDataModule->SpeichernTableNotiz.asString();
    // A save whose answer the outage took: stored already.
    if (stored == NotizMemo->toPlainText()) {
        table.cancel();
        return true;
    }
    if (stored != m_edit.base()) {
        table.cancel();
        throw EDBEngineError::recordChanged();
    }
    return false;
}

void TZettlixForm::saveMemo()
{
    Table& table = NotizDataModule->SpeichernTable;
    const auto endEdit = [&] {
        table.cancel();
        m_edit.end();
        MenuAktiv->SetCommand(QStringLiteral("Speichern"), false);
        MenuAktiv->SetCommand(QStringLiteral("Abbrechen"), false);
        NotizMemo->setReadOnly(true);
        TopikListe->Rebuild();
        TopicsTreeView->setFocus();
        app().cursor().set(Cursor::Default);
    };
    try {
        if (!resumeStoredEdit()) {
            checkEditing(table);
            NotizDataModule->SpeichernTableNotiz.setAsString(NotizMemo->toPlainText());
            table.post();
            ignoreNextChange();
        }
        if (m_edit.draft())
            drafts().drop(*m_edit.draft());
    } catch (const EDBEngineError& e) {
        if (isOutage(e)) {
            table.cancel();
            throw;
        }
        endEdit();
        throw;
    } catch (...) {
        endEdit();
        throw;
    }
    endEdit();
}

void TZettlixForm::AbbrechenZettlix(QObject*)
{
    if (!onNotesPage())
        return;
    discardEdit();
}

void TZettlixForm::discardEdit()
{
    NotizDataModule->SpeichernTable.cancel();
    // The text as it was before; the stored one where the tree shows the note.
    if (m_edit.isOpen())
        NotizMemo->setPlainText(m_edit.base());
    // A draft's words the user saw and threw away are gone for good.
    if (m_edit.draft() && m_edit.draftShown())
        drafts().drop(*m_edit.draft());
    m_edit.end();
    TopikListe->ShowSelected();
    NotizMemo->setReadOnly(true);
    MenuAktiv->SetCommand(QStringLiteral("Speichern"), false);
    MenuAktiv->SetCommand(QStringLiteral("Abbrechen"), false);
}

bool TZettlixForm::SettleEdit()
{
    if (!m_edit.isOpen())
        return true;
    // Nothing typed, nothing lost.
    if (!m_edit.hasTypedWords(NotizMemo->toPlainText())) {
        discardEdit();
        return true;
    }
    switch (OpenEdit::ask(m_edit.note().Betref)) {
    case OpenEdit::Ending::Save:
        saveTypedText();
        return true;
    case OpenEdit::Ending::Discard:
        discardEdit();
        return true;
    case OpenEdit::Ending::Keep:
        break;
    }
    if (onNotesPage())
        NotizMemo->setFocus();
    return false;
}

bool TZettlixForm::SelectNote(const TDataTopik& note)
{
    const QModelIndex found = TopikListe->Model().find(note);
    if (!found.isValid())
        return false;
    if (found != TopicsTreeView->currentIndex())
        TopicsTreeView->setCurrentIndex(found);
    return true;
}

void TZettlixForm::NotizMemoExit(QObject*)
{
    // Typed words stay: the edit goes on until it is saved, discarded, or ended by a
    // command that asks first.
    if (SpeichernButton->isEnabled() && !m_edit.hasTypedWords(NotizMemo->toPlainText()))
        AbbrechenZettlix(NotizMemo);
}

void TZettlixForm::TopicsTreeViewEditing(QObject*, const QModelIndex& node, bool& allowEdit)
{
    // A text edit and a rename never pend at once: both use the notes table's edit.
    if (m_edit.isOpen()) {
        const TDataTopik chosen = TopikListe->Model().recordOf(node);
        const bool saving = m_edit.hasTypedWords(NotizMemo->toPlainText());
        if (!SettleEdit()) {
            allowEdit = false;
            return;
        }
        // A save read the tree anew: the editor opens on the node where it is now.
        if (saving && TopikListe->Model().find(chosen) != node) {
            allowEdit = false;
            QTimer::singleShot(0, this, [this, chosen] {
                if (SelectNote(chosen))
                    TopicsTreeView->edit(TopicsTreeView->currentIndex());
            });
            return;
        }
    }
    const std::optional<TDataTopik> topic = noteOf(node);
    if (!topic)
        return;
    app().cursor().set(Cursor::HourGlass);
    const auto cleanUp = qScopeGuard([] { app().cursor().set(Cursor::Default); });
    editStoredNote(*topic, [] { NotizDataModule->SpeichernTable.cancel(); });
}

void TZettlixForm::TopicsTreeViewEdited(QObject*, const QModelIndex& node, QString& text)
{
    DataTopik = TopikListe->RecordOf(node);
    if (!DataTopik || DataTopik->IsFixedNode())
        return;
    app().cursor().set(Cursor::HourGlass);
    Table& table = NotizDataModule->SpeichernTable;
    const auto cleanUp = qScopeGuard([&table] {
        table.cancel();
        app().cursor().set(Cursor::Default);
    });
    checkEditing(table);
    NotizDataModule->SpeichernTableBetref.setAsString(text);
    table.post();
    DataTopik = TopikListe->RecordOf(node);
    TDataTopik renamed = *DataTopik;
    renamed.Betref = NotizDataModule->SpeichernTableBetref.asString();
    DataTopik->Betref = text;
    ignoreNextChange();
    // Commands that follow find the note as stored, and act on it as shown.
    TopikListe->Model().renameStored(node, renamed.Betref);
    TopikListe->ShowNote(renamed);
}

void TZettlixForm::AendernNotizMenuItemClick(QObject*)
{
    if (const QModelIndex node = TopicsTreeView->currentIndex(); node.isValid())
        TopicsTreeView->edit(node);
}

void TZettlixForm::AktualisierenMenuItemClick(QObject*)
{
    if (!SettleEdit())
        return;
    // What is typed into the rename editor is stored first, and placed by the rebuild.
    if (QWidget* editor = TopicsTreeView->indexWidget(TopicsTreeView->currentIndex()))
        static_cast<TopicsItemDelegate*>(TopicsTreeView->itemDelegate())->commitEditor(editor);
    TopikListe->Rebuild();
}

} // namespace zettlix
