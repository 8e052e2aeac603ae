// What the notes window keeps when the program ends unasked (a logout, the end of the
// desktop session), and how it offers it back: an open edit of a note's text and a new
// note not yet written become drafts in the user's state folder.

#include "Application.h"
#include "DateTimeText.h"
#include "Drafts.h"
#include "Engine.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TEingabeForm.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"
#include "ZettlixFormShared.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>

namespace zettlix {

using zettlixform::app;

namespace {

// Notes carry their time as regional text, while drafts hold the engine's encoding, so a lookup
// among the drafts goes through this first.
QString storedForm(const QString& regionalText)
{
    return Engine::encodeDateTime(textToDateTime(regionalText));
}

// The way back from storedForm, for comparing a draft's time with the notes in the tree.
QString regionalForm(const QString& storedText)
{
    return dateTimeToText(Engine::decodeDateTime(storedText));
}

// Fills only the three fields that identify a note, enough for SelectNote to find it in the tree.
TDataTopik noteOf(const Draft& draft)
{
    TDataTopik note;
    note.Betref = draft.betref;
    note.Zeitmarke = regionalForm(draft.zeitmarke);
    note.Absender = draft.absender;
    return note;
}

} // namespace

// Built on first use and then kept, so the database location and the user name are those of the
// first call. Without a TaskMainForm the user name is empty.
Drafts& TZettlixForm::drafts()
{
    if (!m_drafts)
        m_drafts =
            std::make_unique<Drafts>(NotizDataModule->session().location(),
                                     TaskMainForm ? TaskMainForm->CurrentUserName() : QString());
    return *m_drafts;
}

std::optional<Draft> TZettlixForm::draftOf(const TDataTopik& note)
{
    return drafts().ofNote(storedForm(note.Zeitmarke), note.Absender, note.Betref);
}

// Writes up to two drafts, one for the open edit and one for the entry form, and closes neither.
// LastWords relies on that; EndUnasked does the closing itself.
void TZettlixForm::KeepDraft()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_edit.hasTypedWords(NotizMemo->toPlainText())) {
        const TDataTopik& note = m_edit.note();
        Draft draft;
        draft.zeitmarke = m_edit.storedZeitmarke();
        draft.absender = note.Absender;
        draft.betref = note.Betref;
        // The text the edit began from is kept too: resumeDraft compares it with the stored note
        // to see whether somebody changed it since.
        draft.base = m_edit.base();
        draft.text = NotizMemo->toPlainText();
        draft.savedAt = now;
        drafts().keep(draft);
    }
    // A subject or a text is enough to keep the new note; a ticked Privat box alone is not.
    if (EingabeForm && !EingabeForm->Written() &&
        (!EingabeForm->Betref->text().isEmpty() || !EingabeForm->Notiz->toPlainText().isEmpty())) {
        Draft draft;
        draft.isNew = true;
        draft.zeitmarke = Engine::encodeDateTime(EingabeForm->TimeStamp());
        draft.absender = EingabeForm->Absender->text();
        draft.betref = EingabeForm->Betref->text();
        draft.privat = EingabeForm->Privat->isChecked();
        draft.text = EingabeForm->Notiz->toPlainText();
        draft.savedAt = now;
        drafts().keep(draft);
    }
}

// KeepDraft has to run first, as it reads the edit and the entry form that the next steps end.
void TZettlixForm::EndUnasked()
{
    KeepDraft();
    // The words are kept: nothing is left to ask about on the way out.
    m_edit.end();
    if (EingabeForm)
        EingabeForm->reject();
}

void TZettlixForm::OfferDrafts()
{
    // The loop walks its own copy, because offerDraft may drop a draft from the store meanwhile.
    // It stops at the first draft the user resumes.
    for (const Draft& draft : QList<Draft>(drafts().all()))
        if (offerDraft(draft))
            return;
}

// True means the user chose to go on with the draft, even if resumeDraft then could not open it;
// AendernZettlix then leaves its own work undone.
bool TZettlixForm::offerDraft(const Draft& draft)
{
    // resumeDraft calls AendernZettlix, which looks for drafts itself: without the flag the same
    // question would come up again inside its own answer.
    if (m_offeringDraft)
        return false;
    m_offeringDraft = true;
    const auto offered = qScopeGuard([this] { m_offeringDraft = false; });
    const QString subject = draft.betref.isEmpty() ? tr("(ohne Betreff)") : draft.betref;
    const QString when = dateTimeToText(draft.savedAt.toLocalTime());
    const QString text =
        draft.isNew
            ? tr("Ihre neue Notiz „%1“ wurde nicht gespeichert, als Zettlix am %2 beendet "
                 "wurde.")
                  .arg(subject, when)
            : tr("Ihre Änderungen an der Notiz „%1“ wurden nicht gespeichert, als Zettlix am "
                 "%2 beendet wurde.")
                  .arg(subject, when);
    // The answer is the button's place in the list. Any answer but 0 and 1 leaves the draft
    // stored, to be offered again.
    switch (app().ask(text, app().title(),
                      {tr("&Weiter bearbeiten"), tr("&Verwerfen"), tr("Später")})) {
    case 0:
        resumeDraft(draft);
        return true;
    case 1:
        drafts().drop(draft);
        return false;
    default:
        return false;
    }
}

void TZettlixForm::resumeDraft(const Draft& draft)
{
    // AendernZettlix does nothing while the tree is hidden, so the notes page comes first.
    if (!onNotesPage())
        ZettlixPageControl->setCurrentIndex(0);
    if (draft.isNew) {
        // The draft goes only when newNote reports success; otherwise it stays to be offered
        // later.
        if (newNote(&draft))
            drafts().drop(draft);
        return;
    }
    if (!SelectNote(noteOf(draft))) {
        app().messageBox(tr("Die Notiz „%1“ gibt es nicht mehr: Ihr Text wird eine neue Notiz.")
                             .arg(draft.betref),
                         app().title(), MessageFlags::Ok | MessageFlags::IconInformation);
        if (newNote(&draft))
            drafts().drop(draft);
        return;
    }
    AendernZettlix(this);
    if (!m_edit.isOpen())
        return;
    // AendernZettlix has put the stored text into the memo by now. With base "A" and stored "A",
    // the draft "AB" goes in; with "AC" stored, the memo keeps "AC".
    if (NotizMemo->toPlainText() == draft.base) {
        NotizMemo->setPlainText(draft.text);
        NotizMemo->moveCursor(QTextCursor::End);
        m_edit.takeOver(draft, true);
        return;
    }
    // Somebody changed the note since: the draft would overwrite it. The edit shows what
    // is stored now; the words of the draft are on the clipboard, and stay a draft until
    // the note is saved.
    QGuiApplication::clipboard()->setText(draft.text);
    m_edit.takeOver(draft, false);
    app().messageBox(tr("Die Notiz „%1“ wurde inzwischen geändert. Ihr Text von damals ist in "
                        "der Zwischenablage: fügen Sie ein, was davon noch fehlt.")
                         .arg(draft.betref),
                     app().title(), MessageFlags::Ok | MessageFlags::IconInformation);
}

} // namespace zettlix
