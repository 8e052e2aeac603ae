/*
 * Starts an edit of one note, ends it by a named route, and compares the recorded message boxes,
 * the stored rows, the controls, the clipboard and the drafts with what is expected. startEdit()
 * opens the edit, end() turns a route's name into mouse, key, signal or window calls, and stored()
 * and state() read the outcome back. Answers have to be queued before the input that raises the
 * question. A second user is played by another session on the same shared database, and the draft
 * tests close and reopen the window within one fixture.
 */
#include "DateTimeText.h"
#include "Drafts.h"
#include "NotesFixture.h"
#include "PgProxy.h"
#include "SessionEnd.h"
#include "TEingabeForm.h"
#include "TMenuAktiv.h"
#include "TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <csignal>
#include <unistd.h>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// Every way an edit of a note's text can end, and where the typed words are afterwards.
// An edit with typed words ends only as the user says: whatever else would end it asks
// first, and "Abbrechen" keeps the edit with its words.
class TestEditEnding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyWayAnEditEnds_data();
    void everyWayAnEditEnds();
    void anEditWithoutTypedWordsEndsUnasked_data();
    void anEditWithoutTypedWordsEndsUnasked();
    void focusElsewhereKeepsTheTypedWords();
    void aSaveRefusedByAnotherUsersChangeKeepsTheWindowOpen();
    void aNewNoteRefusedKeepsWhatWasTyped_data();
    void aNewNoteRefusedKeepsWhatWasTyped();
    void endingUnaskedKeepsADraft();
    void aDraftIsOfferedBack_data();
    void aDraftIsOfferedBack();
    void aDraftPutOffIsOfferedWhenTheNoteIsEdited();
    void anOutageKeepsTheEditAndSaysSoOnce();

private:
    void startEdit(bool typeWords = true);
    void end(const QString& how);
    QString stored(const QString& table = u"notiz"_s) const;
    QString state() const;

    // A pointer, so that a test can drop the fixture and build one with other connection
    // parameters, as anOutageKeepsTheEditAndSaysSoOnce() does.
    std::unique_ptr<NotesFixture> f;
    // These three are set by end() for outcomes that neither the stored rows nor the controls
    // show; init() clears them for the next row.
    bool m_windowClosed = false;
    bool m_quit = false;
    bool m_dialogOpened = false;
};

namespace {

const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));
const QString Question = u"Ihre Änderungen an der Notiz „Einkauf“ sind nicht gespeichert."_s;
// What startEdit() leaves in the text pane: the stored "Brot" with " getippt" typed after it.
const QString Typed = u"Brot getippt"_s;

} // namespace

void TestEditEnding::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    // Shared, because openAs() brings in a second user who writes to the same notes.
    f = std::make_unique<NotesFixture>(NotesFixture::Database::Shared);
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot"_s, false);
    // Same stamp and sender as "Einkauf": the subject alone tells the two notes apart.
    f->addNote(Stamp, f->me(), u"Urlaub"_s, u"Meer"_s, false);
    f->openWindow();
    // Many keys below go to QApplication::focusWidget(), which is null while no window of the
    // program is active.
    f->form().activateWindow();
    // The clipboard outlives the fixture; a text left by an earlier row could otherwise satisfy a
    // later check.
    QApplication::clipboard()->clear();
    m_windowClosed = false;
    m_quit = false;
    m_dialogOpened = false;
}

void TestEditEnding::cleanup()
{
    f.reset();
}

// A click on "Einkauf", one on "Ändern", and words typed at the end of its text.
void TestEditEnding::startEdit(bool typeWords)
{
    f->clickNode(u"Einkauf"_s);
    NotesFixture::click(f->form().AendernButton);
    QPlainTextEdit* memo = f->form().NotizMemo;
    // "Ändern" hands the focus to the text pane; typing starts only once it has arrived there.
    QTRY_VERIFY(memo->hasFocus());
    // Leaves the pane open for editing with its text untouched, the case in which nothing needs to
    // be asked.
    if (!typeWords)
        return;
    // The cursor goes to the end first, so that the words follow "Brot" and the result equals
    // Typed.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, u" getippt"_s);
    QCOMPARE(memo->toPlainText(), Typed);
}

// The note's text as stored: in the notes, or in the bin.
QString TestEditEnding::stored(const QString& table) const
{
    // Asks the database, not the window, so that it shows what was really written. The table's
    // name is put into the statement as text, since a bound value cannot stand for a table.
    QSqlQuery query =
        f->session().prepare(uR"(SELECT "Notiz" FROM %1 WHERE "Betref" = 'Einkauf')"_s.arg(table));
    f->session().exec(query);
    return query.next() ? query.value(0).toString() : u"<none>"_s;
}

// "editing" or "browsing", as the window's controls show it.
QString TestEditEnding::state() const
{
    const TZettlixForm& w = f->form();
    // The save command and the read-only flag have to agree. If they disagree the result is
    // "mixed", which no test expects, so the comparison fails.
    if (MenuAktiv->SpeichernAktiv() && !w.NotizMemo->isReadOnly())
        return u"editing"_s;
    if (!MenuAktiv->SpeichernAktiv() && w.NotizMemo->isReadOnly())
        return u"browsing"_s;
    return u"mixed"_s;
}

// A name that matches no branch does nothing, so the names in the data tables must be spelt
// exactly as here.
void TestEditEnding::end(const QString& how)
{
    TZettlixForm& w = f->form();
    QTreeView* tree = w.TopicsTreeView;
    QTabBar* tabs = w.ZettlixPageControl->tabBar();
    if (how == u"Speichern by toolbar") {
        NotesFixture::click(w.SpeichernButton);
    } else if (how == u"Speichern by menu") {
        f->chooseMenuItem(w.SpeichernMenuItem);
    } else if (how == u"Ctrl+S") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    } else if (how == u"Abbrechen") {
        NotesFixture::click(w.AbbrechenButton);
    } else if (how == u"F5") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    } else if (how == u"Aktualisieren of the tree") {
        // The right click has to hit the current node, so its point is the middle of that node's
        // rectangle, in the viewport's coordinates.
        NotesFixture::chooseContextMenuItem(tree->viewport(),
                                            tree->visualRect(tree->currentIndex()).center(),
                                            w.AktualisierenMenuItem);
    } else if (how == u"click on the bin's tab") {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    } else if (how == u"Ctrl+Tab") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    } else if (how == u"Tab") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (how == u"Ctrl+PgDn") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    } else if (how == u"Löschen by menu") {
        f->chooseMenuItem(w.LoeschenMenuItem);
    } else if (how == u"another note clicked") {
        f->clickNode(u"Urlaub"_s);
    } else if (how == u"rename by a click on the caption") {
        // The rename editor opens a double click's time after the click.
        const int before = f->boxes().shown.size();
        f->clickNode(u"Einkauf"_s);
        QTRY_VERIFY(f->boxes().shown.size() > before);
    } else if (how == u"Ctrl+N") {
        // The new-note dialog, once open, is left with Escape.
        QTimer closer;
        // The timer fires inside the dialog's own event loop. With the answer "Abbrechen" no
        // dialog comes up and m_dialogOpened stays false.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_dialogOpened = true;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        closer.start(10);
        // Returns only after a dialog it opened has closed again, so the timer must be running
        // beforehand.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    } else if (how == u"close box") {
        m_windowClosed = w.close(); // what the window manager does for the close box and Alt+F4
    } else if (how == u"Beenden in the window") {
        // Triggering a menu item returns no result as close() does, so the form's signal reports
        // the closing.
        QObject::connect(&w, &TZettlixForm::closed, &w, [this] { m_windowClosed = true; });
        f->chooseMenuItem(w.BeendenMenuItem);
    } else if (how == u"SIGTERM") {
        // As at a logout: the session's end reaches the program from its event loop.
        // It ends the program's loop, with status 0.
        SessionEnd ending;
        // The handler is in place before the signal is sent; by default SIGTERM would end the test
        // process itself.
        ending.onEnd = [this] { f->tray().EndSession(); };
        // Sent from a zero timer, so that exec() below is already running when the signal arrives.
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QTimer watchdog;
        // If the loop has not ended after ten seconds it ends with status 1: m_quit stays false
        // and the test fails instead of hanging.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(10000);
        m_quit = QApplication::exec() == 0;
    } else if (how == u"Beenden in the tray") {
        // The program's loop: the tray's "Beenden" ends it, with status 0, or leaves it
        // running.
        QTimer::singleShot(0, [this] {
            // Any question is asked and answered inside trigger(). The second shot is queued after
            // that, so if "Beenden" was called off the loop ends with status 1 and m_quit stays
            // false.
            f->tray().BeendenMenuItem().trigger();
            QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
        });
        m_quit = QApplication::exec() == 0;
    }
}

void TestEditEnding::everyWayAnEditEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer"); // to the question; none where none is asked
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QString>("memoAfter");

    // Turns the plain strings into the five columns, so that the rows below stay short.
    const auto row = [](const char* name, const char* how, const char* answer,
                        const QString& storedAfter, const char* stateAfter,
                        const QString& memoAfter) {
        QTest::newRow(name) << QString::fromUtf8(how) << QString::fromUtf8(answer) << storedAfter
                            << QString::fromUtf8(stateAfter) << memoAfter;
    };
    // What the user chose to end the edit with.
    row("Speichern by toolbar", "Speichern by toolbar", "", Typed, "browsing", u""_s);
    // After a save the text pane is expected to be empty; after "Abbrechen" it shows the stored
    // text again.
    row("Speichern by menu", "Speichern by menu", "", Typed, "browsing", u""_s);
    row("Ctrl+S", "Ctrl+S", "", Typed, "browsing", u""_s);
    row("Abbrechen", "Abbrechen", "", u"Brot"_s, "browsing", u"Brot"_s);
    // Keys that leave the text keep the edit; Ctrl+Tab types a tab into it.
    row("Tab", "Tab", "", u"Brot"_s, "editing", Typed);
    row("Ctrl+Tab", "Ctrl+Tab", "", u"Brot"_s, "editing", Typed + u"\t"_s);
    // Nobody to ask: the words become a draft (below), offered back at the next start.
    row("SIGTERM", "SIGTERM", "", u"Brot"_s, "editing", Typed);
    // What would end it asks first; each answer does what it says.
    for (const char* how :
         {"F5", "Aktualisieren of the tree", "click on the bin's tab", "Ctrl+PgDn",
          "Löschen by menu", "another note clicked", "rename by a click on the caption", "Ctrl+N",
          "close box", "Beenden in the window", "Beenden in the tray"}) {
        const QByteArray name(how);
        const bool moves = name == "Löschen by menu";
        // A click on the other note brings up that note's text, "Meer". For the other ways "<any>"
        // leaves the pane unchecked.
        const bool leaves = name == "another note clicked";
        row(name + ", Speichern", how, "&Speichern", moves ? u"<none>"_s : Typed, "browsing",
            leaves ? u"Meer"_s : u"<any>"_s);
        row(name + ", Verwerfen", how, "&Verwerfen", moves ? u"<none>"_s : u"Brot"_s, "browsing",
            leaves ? u"Meer"_s : u"<any>"_s);
        // Eleven ways with three answers each add 33 rows to the seven above. This answer has the
        // same outcome for all eleven.
        row(name + ", Abbrechen", how, "Abbrechen", u"Brot"_s, "editing", Typed);
    }
}

void TestEditEnding::everyWayAnEditEnds()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, storedAfter);
    QFETCH(QString, stateAfter);
    QFETCH(QString, memoAfter);
    startEdit();
    if (!answer.isEmpty())
        f->boxes().answers << answer;
    end(how);

    const QList<ShownMessage>& shown = f->boxes().shown;
    // One box at most: asking twice for one action fails here, and so does ending an edit unasked
    // where an answer was queued.
    QCOMPARE(shown.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty()) {
        QCOMPARE(shown[0].text, Question);
        QCOMPARE(shown[0].answers, (QStringList{u"&Speichern"_s, u"&Verwerfen"_s, u"Abbrechen"_s}));
    }
    QCOMPARE(stored(), storedAfter);
    // Saved first, then moved into the bin; or thrown away, then moved.
    if (how == u"Löschen by menu" && answer != u"Abbrechen")
        QCOMPARE(stored(u"no_loe"_s), answer == u"&Speichern" ? Typed : u"Brot"_s);
    QCOMPARE(state(), stateAfter);
    if (memoAfter != u"<any>")
        QCOMPARE(f->form().NotizMemo->toPlainText(), memoAfter);
    // Kept editing: the notes page, the note chosen, the words in the text pane with the
    // focus, and nothing else happened.
    if (answer == u"Abbrechen") {
        QCOMPARE(f->form().ZettlixPageControl->currentIndex(), 0);
        QCOMPARE(f->currentCaption(), u"Einkauf"_s);
        QTRY_VERIFY(f->form().NotizMemo->hasFocus());
        QVERIFY(!m_windowClosed);
        QVERIFY(!m_quit);
        QVERIFY(!f->form().findChild<QDialog*>());
        // The rename editor may still exist as a hidden child after closing, so being invisible is
        // enough.
        QVERIFY(!f->form().TopicsTreeView->findChild<QLineEdit*>() ||
                !f->form().TopicsTreeView->findChild<QLineEdit*>()->isVisible());
        // The edit goes on as before.
        QTest::keyClicks(f->form().NotizMemo, u"!"_s);
        QTest::keyClick(f->form().NotizMemo, Qt::Key_S, Qt::ControlModifier);
        // "Brot getippt!" comes out only if the cursor still stood where the typing had stopped
        // and the save went through without another question.
        QCOMPARE(stored(), Typed + u"!"_s);
    } else if (how == u"close box" || how == u"Beenden in the window") {
        QVERIFY(m_windowClosed);
    } else if (how == u"Beenden in the tray") {
        QVERIFY(m_quit);
    } else if (how == u"Ctrl+N") {
        QVERIFY(m_dialogOpened);
    } else if (how == u"SIGTERM") {
        QVERIFY(m_quit);
        const QList<Draft> drafts = Drafts(f->session().location(), f->me()).all();
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts[0].text, Typed);
        // The draft holds two texts: the one the edit began from, "Brot", and the typed one.
        QCOMPARE(drafts[0].base, u"Brot"_s);
    }
    QCOMPARE(f->boxes().shown.size(), answer.isEmpty() ? 0 : 1); // no error on the way
}

void TestEditEnding::anEditWithoutTypedWordsEndsUnasked_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how :
         {"F5", "click on the bin's tab", "another note clicked", "close box", "Löschen by menu"})
        QTest::newRow(how) << QString::fromUtf8(how);
}

void TestEditEnding::anEditWithoutTypedWordsEndsUnasked()
{
    QFETCH(QString, how);
    startEdit(false);
    end(how);
    // No answer was queued, because not a single box may appear.
    QVERIFY(f->boxes().shown.isEmpty());
    QCOMPARE(state(), u"browsing"_s);
    // "Speichern" has nothing to store afterwards, and blames nobody.
    QVERIFY(!f->form().SpeichernButton->isEnabled());
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestEditEnding::focusElsewhereKeepsTheTypedWords()
{
    startEdit();
    // A click into the tree on the note edited, or Tab: the words stay, and so does the
    // edit, until it is saved.
    f->clickNode(u"Einkauf"_s);
    QVERIFY(f->form().TopicsTreeView->hasFocus());
    QCOMPARE(state(), u"editing"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), Typed);
    // Nothing waits between the click and this save: left alone for a double click's time, a click
    // on the chosen caption opens the rename editor and raises the question, as end() relies on.
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(), Typed);
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestEditEnding::aSaveRefusedByAnotherUsersChangeKeepsTheWindowOpen()
{
    startEdit();
    auto bert = f->openAs(u"bert"_s);
    // The change falls between the start of the edit and the save, so the save meets a row that no
    // longer holds the text the edit began with.
    TestDatabase::writeAsProgram(
        *bert, {uR"(UPDATE notiz SET "Notiz" = 'von bert' WHERE "Betref" = 'Einkauf')"_s});
    f->boxes().answers << u"&Speichern"_s;
    end(u"close box"_s);
    // Another user did change the note: the words are on the clipboard, the message says
    // so, and the window stays open so that they can be pasted where they belong.
    QCOMPARE(f->boxes().shown.size(), 2);
    // Box 0 is the question about the unsaved words, box 1 the refusal that follows the answer
    // "Speichern".
    QCOMPARE(f->boxes().shown[1].text,
             u"Record changed or deleted by another user. Ihr Text ist in der Zwischenablage."_s);
    QCOMPARE(QApplication::clipboard()->text(), Typed);
    QVERIFY(!m_windowClosed);
    QVERIFY(f->form().isVisible());
    // The other user's text stays: a refused save overwrites nothing.
    QCOMPARE(stored(), u"von bert"_s);
}

void TestEditEnding::aNewNoteRefusedKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    // True where the user can mend the entry in the dialog; false where the dialog closes and the
    // text goes to the clipboard.
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("empty subject") << "empty subject"
                                   << "Field 'Betref' must have a value." << true;
    QTest::newRow("subject taken") << "subject taken"
                                   << "Dieser Datensatz ist schon vorhanden !" << true;
    QTest::newRow("notes locked")
        << "notes locked"
        << "The notes are locked by another user; try again in a moment. Ihr Text ist in der "
           "Zwischenablage."
        << false;
}

void TestEditEnding::aNewNoteRefusedKeepsWhatWasTyped()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    QFETCH(bool, staysOpen);
    auto bert = f->openAs(u"bert"_s);
    // Declared after bert and so destroyed before it: the transaction must not outlive the session
    // it runs on. It lives outside the timer's function, which may return early on a failed check.
    std::unique_ptr<Session::Transaction> lock;
    bool checked = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TEingabeForm*>(QApplication::activeModalWidget());
        if (!dialog || checked)
            return;
        // Set before anything that waits, because QTRY_VERIFY below processes events and a further
        // tick would otherwise start typing a second time.
        checked = true;
        typist.stop();
        // A failure below leaves no dialog open for the test to wait on.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        if (refusal != u"empty subject")
            QTest::keyClicks(dialog->Betref, u"Termin"_s);
        QTest::keyClick(dialog->Betref, Qt::Key_Tab);
        QTRY_VERIFY(dialog->Notiz->hasFocus());
        QTest::keyClicks(dialog->Notiz, u"Raum 3"_s);
        if (refusal == u"subject taken") {
            // The stamp is read from the dialog itself. Together with the same sender and subject
            // it makes the row added here collide with the one that OK will write.
            const QDateTime stamp = textToDateTime(dialog->Zeitmarke->text());
            f->addNote(stamp, f->me(), u"Termin"_s, u"schon da"_s, false);
        } else if (refusal == u"notes locked") {
            lock = std::make_unique<Session::Transaction>(*bert);
            // On PostgreSQL an open transaction alone holds up no other writer, so the table is
            // locked explicitly; this mode still lets plain reads through.
            if (TestDatabase::isPostgres())
                bert->execSql(u"LOCK TABLE notiz IN EXCLUSIVE MODE"_s);
        }
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        // The click has already met the lock by now, so releasing it cannot change the refusal
        // that is checked next.
        lock.reset();
        QCOMPARE(f->boxes().shown.size(), 1);
        QCOMPARE(f->boxes().shown[0].text, message);
        QCOMPARE(dialog->isVisible(), staysOpen);
        if (!staysOpen) {
            QCOMPARE(QApplication::clipboard()->text(), u"Raum 3"_s);
            return;
        }
        // Everything typed is there, the subject has the focus to be mended.
        QCOMPARE(dialog->Notiz->toPlainText(), u"Raum 3"_s);
        QVERIFY(dialog->Betref->hasFocus());
        QTest::keyClicks(dialog->Betref, u"Neuer Termin"_s);
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        // With the subject changed from "Termin" to a new one the second OK goes through and
        // closes the dialog.
        QVERIFY(!dialog->isVisible());
    });
    typist.start(10);
    // Returns only when the dialog has closed; the typing and the checks above run meanwhile,
    // inside its event loop.
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_N, Qt::ControlModifier);
    // Fails the test if the dialog never came up, in which case none of the checks in the timer
    // would have run.
    QVERIFY(checked);
    QSqlQuery query =
        f->session().prepare(uR"(SELECT "Notiz" FROM notiz WHERE "Betref" = 'Neuer Termin')"_s);
    f->session().exec(query);
    // The row exists only where the entry could be mended; after the lock nothing was written, and
    // an empty string is expected.
    QCOMPARE(query.next() ? query.value(0).toString() : QString(),
             staysOpen ? u"Raum 3"_s : QString());
    QCOMPARE(f->boxes().shown.size(), 1);
}

void TestEditEnding::endingUnaskedKeepsADraft()
{
    startEdit();
    // Has to come before close(), which would otherwise ask about the typed words, as the "close
    // box" rows show.
    f->form().EndUnasked();
    // Nothing is asked on the way out.
    QVERIFY(f->form().close());
    QVERIFY(f->boxes().shown.isEmpty());
    QCOMPARE(stored(), u"Brot"_s);
    Drafts drafts(f->session().location(), f->me());
    QCOMPARE(drafts.all().size(), 1);
    const Draft& draft = drafts.all().front();
    QVERIFY(!draft.isNew);
    QCOMPARE(draft.betref, u"Einkauf"_s);
    QCOMPARE(draft.absender, f->me());
    // The stamp is kept as year, month, day and time, independent of the German locale set in
    // init().
    QCOMPARE(draft.zeitmarke, u"2026-12-14 09:15:00"_s);
    QCOMPARE(draft.base, u"Brot"_s);
    QCOMPARE(draft.text, Typed);
}

void TestEditEnding::aDraftIsOfferedBack_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedAfter"); // once the edit is saved
    QTest::addColumn<QString>("clipboard");
    // 0 once the draft has been carried on and saved or thrown away, 1 where it was put off.
    QTest::addColumn<int>("draftsAfter");
    QTest::newRow("note as it was, carried on") << "unchanged"
                                                << "&Weiter bearbeiten" << Typed << "" << 0;
    // Never overwritten silently: what is stored now shows, the words are on the clipboard,
    // and the draft stays until the note is saved.
    QTest::newRow("note changed meanwhile") << "changed"
                                            << "&Weiter bearbeiten"
                                            << "von bert"
                                            << "Brot getippt" << 0;
    QTest::newRow("note gone meanwhile: a new note") << "deleted"
                                                     << "&Weiter bearbeiten" << Typed << "" << 0;
    QTest::newRow("thrown away") << "unchanged"
                                 << "&Verwerfen"
                                 << "Brot"
                                 << "" << 0;
    QTest::newRow("put off") << "unchanged"
                             << "Später"
                             << "Brot"
                             << "" << 1;
}

void TestEditEnding::aDraftIsOfferedBack()
{
    QFETCH(QString, situation);
    QFETCH(QString, answer);
    QFETCH(QString, storedAfter);
    QFETCH(QString, clipboard);
    QFETCH(int, draftsAfter);
    startEdit();
    // Turns the typed words into a draft, so that the window closes without asking and the next
    // openWindow() has something to offer.
    f->form().EndUnasked();
    f->closeWindow();
    auto bert = f->openAs(u"bert"_s);
    // Both writes happen while the window is closed, between the keeping of the draft and its
    // being offered.
    if (situation == u"changed")
        TestDatabase::writeAsProgram(
            *bert, {uR"(UPDATE notiz SET "Notiz" = 'von bert' WHERE "Betref" = 'Einkauf')"_s});
    else if (situation == u"deleted")
        TestDatabase::writeAsProgram(*bert, {uR"(DELETE FROM notiz WHERE "Betref" = 'Einkauf')"_s});

    f->boxes().answers << answer;
    // A note gone meanwhile: its words become a new note, written with OK.
    QTimer ok;
    // The timer runs in all five situations but finds a dialog only where the note is gone. The
    // dialog must already carry the subject and the words of the draft.
    QObject::connect(&ok, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<TEingabeForm*>(QApplication::activeModalWidget())) {
            QCOMPARE(dialog->Betref->text(), u"Einkauf"_s);
            QCOMPARE(dialog->Notiz->toPlainText(), Typed);
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        }
    });
    ok.start(10);
    f->openWindow();
    QTRY_VERIFY(!f->boxes().shown.isEmpty());
    // Keeps the event loop turning until the timer has sent off the dialog, if one came up.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const QString offer = f->boxes().shown[0].text;
    // Only the opening words are compared; what follows "am " is left open.
    QVERIFY2(offer.startsWith(u"Ihre Änderungen an der Notiz „Einkauf“ wurden nicht gespeichert, "
                              "als Zettlix am "_s),
             qPrintable(offer));
    QCOMPARE(f->boxes().shown[0].answers,
             (QStringList{u"&Weiter bearbeiten"_s, u"&Verwerfen"_s, u"Später"_s}));
    if (answer == u"&Weiter bearbeiten" && situation != u"deleted") {
        QCOMPARE(state(), u"editing"_s);
        QCOMPARE(f->currentCaption(), u"Einkauf"_s);
        QCOMPARE(f->form().NotizMemo->toPlainText(),
                 situation == u"changed" ? u"von bert"_s : Typed);
        if (situation == u"changed")
            QCOMPARE(f->boxes().shown.back().text,
                     u"Die Notiz „Einkauf“ wurde inzwischen geändert. Ihr Text von damals ist "
                     "in der Zwischenablage: fügen Sie ein, was davon noch fehlt."_s);
        // In the changed case nothing has been pasted, so this save leaves "von bert" in place; it
        // is what brings the number of drafts down to 0.
        QTest::keyClick(f->form().NotizMemo, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(stored(), storedAfter);
    // An empty column means that the clipboard is not checked, not that it has to be empty.
    if (!clipboard.isEmpty())
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(Drafts(f->session().location(), f->me()).all().size(), draftsAfter);
}

void TestEditEnding::aDraftPutOffIsOfferedWhenTheNoteIsEdited()
{
    startEdit();
    f->form().EndUnasked();
    f->closeWindow();
    // Put off when the window opens; offered again when the note is edited.
    f->boxes().answers << u"Später"_s;
    f->openWindow();
    // The offer may come a little after the window has opened, hence the polling.
    QTRY_COMPARE(f->boxes().shown.size(), 1);
    f->boxes().answers << u"&Weiter bearbeiten"_s;
    f->clickNode(u"Einkauf"_s);
    // Choosing the note shows the stored text and offers nothing yet; the second offer comes with
    // "Ändern".
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Brot"_s);
    NotesFixture::click(f->form().AendernButton);
    QCOMPARE(f->boxes().shown.size(), 2);
    QCOMPARE(f->boxes().shown[1].text, f->boxes().shown[0].text);
    QCOMPARE(f->form().NotizMemo->toPlainText(), Typed);
    QTest::keyClick(f->form().NotizMemo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(), Typed);
    QVERIFY(Drafts(f->session().location(), f->me()).all().isEmpty());

    // A new note begun, kept likewise, and written from its draft.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [this] {
        if (auto* dialog = qobject_cast<TEingabeForm*>(QApplication::activeModalWidget())) {
            QTest::keyClicks(dialog->Betref, u"Angefangen"_s);
            dialog->Privat->setChecked(true);
            // Called from inside the dialog's event loop, and it has to end the dialog too:
            // keyClick() below does not return before that.
            f->form().EndUnasked();
        }
    });
    typist.start(10);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_N, Qt::ControlModifier);
    // Must stop before the window opens again, or it would type into the dialog that brings the
    // draft back, which belongs to the timer below.
    typist.stop();
    // Just the new note's draft: the one for "Einkauf" went when its text was saved.
    QCOMPARE(Drafts(f->session().location(), f->me()).all().size(), 1);
    f->closeWindow();
    f->boxes().answers << u"&Weiter bearbeiten"_s;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<TEingabeForm*>(QApplication::activeModalWidget())) {
            QCOMPARE(dialog->Betref->text(), u"Angefangen"_s);
            QVERIFY(dialog->Privat->isChecked());
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        }
    });
    ok.start(10);
    f->openWindow();
    // Two offers for "Einkauf" and one for the new note make three.
    QTRY_COMPARE(f->boxes().shown.size(), 3);
    QVERIFY(f->boxes().shown[2].text.startsWith(u"Ihre neue Notiz „Angefangen“"_s));
    // "Angefangen" stands under "Privat", so the tick set before the interruption has come through
    // the draft into the stored note.
    QTRY_COMPARE(f->treeText(), u"Zettlix(Offentlich(Einkauf,Urlaub),Privat(Angefangen))"_s);
    QVERIFY(Drafts(f->session().location(), f->me()).all().isEmpty());
}

void TestEditEnding::anOutageKeepsTheEditAndSaysSoOnce()
{
    // The server goes away as "Ändern" is clicked and stays away for a while: one message
    // says so, the edit stays open with the typed words through every command meanwhile,
    // and once the server is back, "Speichern" stores them, blaming nobody.
    if (!TestDatabase::isPostgres())
        QSKIP("a server that goes away: PostgreSQL only");
    // The fixture from init() does not go through the proxy, so it is dropped for one that does.
    f.reset();
    PgProxy proxy(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    // The extra parameters are appended to the database's own, which is why the text begins with a
    // space. They lead the connection to the proxy's local port.
    f = std::make_unique<NotesFixture>(
        NotesFixture::Database::Shared,
        u" host=127.0.0.1 port=%1 sslmode=disable"_s.arg(proxy.port()));
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot"_s, false);
    f->openWindow();
    f->form().activateWindow();
    TZettlixForm& w = f->form();
    f->clickNode(u"Einkauf"_s);

    // Cut after the note was chosen, so that "Ändern" is the first command to meet the outage.
    proxy.cut(true);
    NotesFixture::click(w.AendernButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    const QString said = f->boxes().shown.front().text;
    // Either wording will do, a connection lost or a server that cannot be reached; what counts is
    // that it is the one box shown.
    QVERIFY2(said.contains(u"was lost"_s) || said.startsWith(u"Cannot reach"_s), qPrintable(said));
    QCOMPARE(state(), u"editing"_s);
    QTest::keyClick(w.NotizMemo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.NotizMemo, u" getippt"_s);
    NotesFixture::click(w.SpeichernButton);
    // Still one: the failed save adds no second message, and the edit with its words stays open.
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(state(), u"editing"_s);
    QCOMPARE(w.NotizMemo->toPlainText(), Typed);

    proxy.accept();
    NotesFixture::click(w.SpeichernButton);
    // The count covers the whole test, so the save that succeeds must not bring up a box either.
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(state(), u"browsing"_s);
    // stored() reads over the fixture's own session, so this also shows that the session works
    // again after the outage.
    QCOMPARE(stored(), Typed);
}

// Creates the QApplication but does not run its event loop, which leaves end() free to call exec()
// itself.
QTEST_MAIN(TestEditEnding)
#include "tst_editending.moc"
