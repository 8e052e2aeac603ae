/*
 * Drives the notes window by clicks, keys and menu choices and checks that changes to a note's
 * text or subject reach the database, or are refused without damage to either side. Tests start
 * from the two notes that init() stores, change something through the widgets, and then compare
 * what the window shows with what SQL queries and the shared NotizDataModule report. Another user
 * is played by a second Session on the same location, or by the sqlite3 program, and the moment at
 * which it writes decides the expected outcome. Text edits run from "Ändern" over typing to
 * "Speichern"; renames run through the tree's inline editor. Notes added after the window is open
 * need it closed and opened again before the tree lists them.
 */
#include "Errors.h"
#include "NotesFixture.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"
#include "TMenuAktiv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::NotesFixture;

namespace {

// Notes added through the fixture all carry this one time. Two of them by the same sender
// therefore differ in their key by subject alone, which is what lets a rename run into an existing
// note.
const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));
// A save that was refused keeps the typed text on the clipboard and says so.
const QString RefusedSave =
    u"Record changed or deleted by another user. Ihr Text ist in der Zwischenablage."_s;

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each row where a function
// of the same name ending in _data supplies rows. No test can therefore rely on what an earlier
// one left behind.
class TestNoteCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aendernOnFixedNodesDoesNothing_data();
    void aendernOnFixedNodesDoesNothing();
    void aendernOpensTheTextForEditing();
    void speichernStoresTheWholeText();
    void deletedMeanwhileFailsBackToBrowsing_data();
    void deletedMeanwhileFailsBackToBrowsing();
    void concurrentEditIsNotOverwritten();
    void editStartsFromTheStoredText();
    void toolbarClicksKeepTheEdit();
    void anEditKeepsTheTextItRestsOn();
    void renameStoresTheSubject();
    void renameRefusals_data();
    void renameRefusals();
    void renameAsksAboutAPendingTextEdit();
    void aRenamedNoteIsDeletedAsRenamed();
    void aNoteRenamedBeyondItsSizeIsEditedAsStored();
    void f5AfterARenameShowsWhatIsStored_data();
    void f5AfterARenameShowsWhatIsStored();
    void twoNotesOfOneSubjectAndSecondAreTwo();
    void rowsOfOtherProgramsAreNotesLikeAnyOther_data();
    void rowsOfOtherProgramsAreNotesLikeAnyOther();

private:
    void typeInMemo(const QString& text);
    void rename(const QString& from, const QString& to);
    QString stored(const QString& subject) const;
    QString state() const;
    QPlainTextEdit* appendToEinkauf(const QString& typed);

    // Set only between init() and cleanup(). The helpers use it without a check, so they may be
    // called from within a test only.
    std::unique_ptr<NotesFixture> f;
};

// Leaves one public and one private note by the current user, so that the tree has both groups,
// and the window open on them.
void TestNoteCommands::init()
{
    // A default locale reaches only QLocale objects built after the call, so it is set before the
    // fixture creates anything.
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>();
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot"_s, false);
    f->addNote(Stamp, f->me(), u"Urlaub"_s, u"Meer"_s, true);
    f->openWindow();
    // A widget reports the keyboard focus only while its window is the active one; the tests that
    // wait for hasFocus() depend on this.
    f->form().activateWindow();
}

// A failed QCOMPARE returns from the test function at once, so the window is torn down here, where
// QtTest arrives after failures too.
void TestNoteCommands::cleanup()
{
    f.reset();
}

// Replaces the whole text in one go, without key events and without needing the focus. Tests in
// which the caret or the focus matters send keys instead.
void TestNoteCommands::typeInMemo(const QString& text)
{
    f->form().NotizMemo->setPlainText(text);
}

QString TestNoteCommands::stored(const QString& subject) const
{
    QSqlQuery query = f->session().prepare(u"SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = ?"_s);
    query.addBindValue(subject);
    f->session().exec(query);
    return query.next() ? query.value(0).toString() : u"<none>"_s;
}

// "browsing" or "editing", as the window's controls and the notes table show it.
QString TestNoteCommands::state() const
{
    TZettlixForm& w = f->form();
    // This and the next flag are not opposites: with, say, only the save button enabled both are
    // false, and the result is "mixed".
    const bool commands = w.SpeichernButton->isEnabled() && w.SpeichernMenuItem->isEnabled() &&
                          w.AbbrechenButton->isEnabled() && w.AbbrechenMenuItem->isEnabled();
    const bool none = !w.SpeichernButton->isEnabled() && !w.SpeichernMenuItem->isEnabled() &&
                      !w.AbbrechenButton->isEnabled() && !w.AbbrechenMenuItem->isEnabled();
    // The controls alone do not settle it: the memo's read-only flag and the shared MenuAktiv have
    // to agree with them.
    if (none && w.NotizMemo->isReadOnly() && !MenuAktiv->SpeichernAktiv())
        return u"browsing"_s;
    if (commands && !w.NotizMemo->isReadOnly() && MenuAktiv->SpeichernAktiv() &&
        MenuAktiv->AbbrechenAktiv())
        return NotizDataModule->SpeichernTable.state() == DatasetState::Edit ? u"editing"_s
                                                                             : u"editing, no row"_s;
    // Any disagreement between buttons, menu items, memo and MenuAktiv ends here. A test that
    // expects "browsing" or "editing" thus also catches a window that switched only in part.
    return u"mixed"_s;
}

// A click on "Einkauf", one on "Ändern", and words typed at the end of its text.
QPlainTextEdit* TestNoteCommands::appendToEinkauf(const QString& typed)
{
    f->clickNode(u"Einkauf"_s);
    NotesFixture::click(f->form().AendernButton);
    QPlainTextEdit* memo = f->form().NotizMemo;
    // QVERIFY cannot be used in a function that returns a value, so a missing focus is only logged
    // here; the comparisons in the calling test then show the consequences.
    if (!QTest::qWaitFor([memo] { return memo->hasFocus(); }))
        qWarning("the text never had the focus");
    // keyClicks() inserts at the caret. Ctrl+End moves it behind the stored text, so that " und
    // Milch" gives "Brot und Milch".
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, typed);
    return memo;
}

// The rows name the nodes that stand for no note: the root and the two groups.
void TestNoteCommands::aendernOnFixedNodesDoesNothing_data()
{
    QTest::addColumn<QString>("node");
    QTest::newRow("root") << "Zettlix";
    QTest::newRow("public group") << "Offentlich";
    QTest::newRow("private group") << "Privat";
}

void TestNoteCommands::aendernOnFixedNodesDoesNothing()
{
    QFETCH(QString, node);
    f->select(node);
    // Comparing only the current cursor would miss a busy cursor that was set and restored in
    // between. An unchanged counter shows that the command stopped before touching it.
    const int cursorChanges = Application::instance()->cursor().changes();
    NotesFixture::click(f->form().AendernButton);
    QCOMPARE(state(), u"browsing"_s);
    QCOMPARE(Application::instance()->cursor().changes(), cursorChanges);
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
}

// Takes the way through the menu item, where other tests use the button, and checks that the
// dataset for saving stands on the chosen note.
void TestNoteCommands::aendernOpensTheTextForEditing()
{
    f->select(u"Einkauf"_s);
    f->chooseMenuItem(f->form().AendernMenuItem);
    QCOMPARE(state(), u"editing"_s);
    // The focus may arrive only with later events, hence the waiting form of the check.
    QTRY_VERIFY(f->form().NotizMemo->hasFocus());
    QCOMPARE(NotizDataModule->SpeichernTableBetref.asString(), u"Einkauf"_s);
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);
}

// The text has a line break, an empty line and an umlaut, so a save that trims, joins lines or
// spoils the encoding does not pass.
void TestNoteCommands::speichernStoresTheWholeText()
{
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().AendernButton);
    typeInMemo(u"Brot\nMilch\n\nKäse"_s);
    // Cleared first, so that finding it set afterwards proves that this save announced its own
    // change to the watcher.
    f->tray().Watcher()->SetIgnoreNextChange(false);
    // The shortcut is sent to the memo, since that is where the focus is while a user types.
    QTest::keyClick(f->form().NotizMemo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(u"Einkauf"_s), u"Brot\nMilch\n\nKäse"_s);
    QVERIFY(f->tray().Watcher()->IgnoreNextChange());
    QCOMPARE(state(), u"browsing"_s);
    QCOMPARE(f->currentCaption(), u"Zettlix"_s); // rebuilt
    // With the edit over, the keyboard goes back to the tree.
    QTRY_VERIFY(f->form().TopicsTreeView->hasFocus());
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestNoteCommands::deletedMeanwhileFailsBackToBrowsing_data()
{
    QTest::addColumn<bool>("beforeAendern");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted before Ändern") << true << RefusedSave;
    QTest::newRow("deleted while edited") << false << RefusedSave;
}

// Both rows end in the same refusal but reach it differently: deleted beforehand, the note gives
// an edit without a row; deleted later, the edit starts normally and only the save finds nothing
// to write to.
void TestNoteCommands::deletedMeanwhileFailsBackToBrowsing()
{
    QFETCH(bool, beforeAendern);
    QFETCH(QString, message);
    // A Session of its own on the same location writes past the window's datasets, as another user
    // would.
    auto other = std::make_shared<Session>(f->session().location());
    f->select(u"Einkauf"_s);
    if (beforeAendern)
        other->execSql(u"DELETE FROM notiz WHERE \"Betref\" = 'Einkauf'"_s);
    NotesFixture::click(f->form().AendernButton);
    QCOMPARE(state(), beforeAendern ? u"editing, no row"_s : u"editing"_s);
    if (!beforeAendern)
        other->execSql(u"DELETE FROM notiz WHERE \"Betref\" = 'Einkauf'"_s);
    typeInMemo(u"verloren"_s);
    NotesFixture::click(f->form().SpeichernButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, message);
    QCOMPARE(state(), u"browsing"_s);
    // The public group vanishes together with its only note, which shows that the tree was read
    // anew after the refusal.
    QCOMPARE(f->treeText(), u"Zettlix(Privat(Urlaub))"_s);
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);
}

void TestNoteCommands::concurrentEditIsNotOverwritten()
{
    // Emptied so that the text found there at the end can only come from the refused save.
    QApplication::clipboard()->clear();
    f->clickNode(u"Einkauf"_s);
    NotesFixture::click(f->form().AendernButton);
    auto other = std::make_shared<Session>(f->session().location());
    // The change comes after "Ändern" has loaded "Brot". The edit now rests on a text that is no
    // longer stored, and the save has to notice that.
    other->execSql(u"UPDATE notiz SET \"Notiz\" = 'von bert' WHERE \"Betref\" = 'Einkauf'"_s);
    QTRY_VERIFY(f->form().NotizMemo->hasFocus());
    QTest::keyClick(f->form().NotizMemo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f->form().NotizMemo, u" und von mir"_s);
    NotesFixture::click(f->form().SpeichernButton);
    QCOMPARE(stored(u"Einkauf"_s), u"von bert"_s);
    // Nothing is overwritten, and nothing the user typed is lost: it is on the clipboard.
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, RefusedSave);
    // The clipboard gets the full memo text, loaded part included: "Brot" plus the typed " und von
    // mir".
    QCOMPARE(QApplication::clipboard()->text(), u"Brot und von mir"_s);
    QCOMPARE(state(), u"browsing"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), QString());
}

void TestNoteCommands::editStartsFromTheStoredText()
{
    // The note was shown before another user added to it: "Ändern" edits what is stored.
    f->clickNode(u"Einkauf"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Brot"_s);
    auto other = std::make_shared<Session>(f->session().location());
    // Written after the note was shown but before "Ändern". If the edit started from the displayed
    // "Brot", the save at the end would either be refused or drop the line "von bert".
    other->execSql(
        u"UPDATE notiz SET \"Notiz\" = 'Brot' || char(10) || 'von bert' WHERE \"Betref\" = 'Einkauf'"_s);
    NotesFixture::click(f->form().AendernButton);
    QPlainTextEdit* memo = f->form().NotizMemo;
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->toPlainText(), u"Brot\nvon bert"_s);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"von mir"_s);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    // The line break typed with Return and the one stored by the other user come out alike, and
    // the save passes because the edit began from the text stored at that moment.
    QCOMPARE(stored(u"Einkauf"_s), u"Brot\nvon bert\nvon mir"_s);
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestNoteCommands::toolbarClicksKeepTheEdit()
{
    QPlainTextEdit* memo = appendToEinkauf(u" und Milch"_s);
    // "Ändern" once more with the mouse: the typed text stays, and the edit with it.
    NotesFixture::click(f->form().AendernButton);
    QCOMPARE(memo->toPlainText(), u"Brot und Milch"_s);
    QCOMPARE(state(), u"editing"_s);
    QVERIFY(memo->hasFocus());
    // The keys go to whatever widget has the focus, not to the memo by name. Had the click on the
    // button taken the focus, ", Butter" would be missing below.
    QTest::keyClicks(QApplication::focusWidget(), u", Butter"_s);
    NotesFixture::click(f->form().SpeichernButton);
    QCOMPARE(stored(u"Einkauf"_s), u"Brot und Milch, Butter"_s);
    QCOMPARE(state(), u"browsing"_s);
    QVERIFY(f->boxes().shown.isEmpty());
}

// The counterpart of editStartsFromTheStoredText(): the first "Ändern" reads the stored text, a
// second one during the edit must not. Otherwise the typed words would be lost, or the save would
// pass a check against a text the user has never seen.
void TestNoteCommands::anEditKeepsTheTextItRestsOn()
{
    QPlainTextEdit* memo = appendToEinkauf(u" und Milch"_s);
    // Another user changes the note meanwhile; "Ändern" again keeps the typed text, which
    // still rests on the text shown before: saving it would throw the other user's away.
    auto other = std::make_shared<Session>(f->session().location());
    other->execSql(u"UPDATE notiz SET \"Notiz\" = 'Brot, Butter' WHERE \"Betref\" = 'Einkauf'"_s);
    f->chooseMenuItem(f->form().AendernMenuItem);
    QCOMPARE(memo->toPlainText(), u"Brot und Milch"_s);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(u"Einkauf"_s), u"Brot, Butter"_s);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, RefusedSave);
    // The refused edit is cancelled in the dataset as well, so no later command can write it.
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
}

// Renames through the editor that F2 opens inside the tree. Its effect may come only after the
// Return key has been handled, so callers wait for the caption or for the editor to close before
// they compare.
void TestNoteCommands::rename(const QString& from, const QString& to)
{
    f->select(from);
    QTreeView* tree = f->form().TopicsTreeView;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    // A failure here leaves only this helper. The test is marked as failed, but its caller runs
    // on.
    QVERIFY(editor);
    editor->setText(to);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Unlike a saved text, a stored subject causes no rebuild: the current node stays current and
// takes the new caption, whereas after a save the tree stands on the root again.
void TestNoteCommands::renameStoresTheSubject()
{
    f->tray().Watcher()->SetIgnoreNextChange(false);
    rename(u"Einkauf"_s, u"Wocheneinkauf"_s);
    QTRY_COMPARE(f->currentCaption(), u"Wocheneinkauf"_s);
    // The shared topic object has to follow the rename too, since the node's caption alone does
    // not show which note later commands will look for.
    QCOMPARE(DataTopik->Betref, u"Wocheneinkauf"_s);
    QCOMPARE(stored(u"Wocheneinkauf"_s), u"Brot"_s);
    QCOMPARE(stored(u"Einkauf"_s), u"<none>"_s);
    QVERIFY(f->tray().Watcher()->IgnoreNextChange());
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    // No rebuild: the node stays where it was until the next one.
    QCOMPARE(state(), u"browsing"_s);
    // A subject longer than 50 characters is stored cut; the caption shows it whole.
    rename(u"Wocheneinkauf"_s, QString(60, u'x'));
    QTRY_COMPARE(f->currentCaption(), QString(60, u'x'));
    QCOMPARE(stored(QString(50, u'x')), u"Brot"_s);
}

void TestNoteCommands::renameRefusals_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    // Both notes share time and sender, so the new subject makes their keys equal, although one is
    // public and the other private.
    QTest::newRow("onto an existing key") << "Einkauf"
                                          << "Urlaub"
                                          << "Dieser Datensatz ist schon vorhanden !"
                                          << "Einkauf";
    QTest::newRow("empty subject") << "Einkauf"
                                   << ""
                                   << "Field 'Betref' must have a value."
                                   << "Einkauf";
    // An empty message means that no box may appear. The root and the groups have no row in the
    // table, so the new caption lives in the tree alone until the next refresh.
    QTest::newRow("root, on the screen only") << "Zettlix"
                                              << "Anders"
                                              << ""
                                              << "Anders";
    QTest::newRow("group, on the screen only") << "Privat"
                                               << "Meins"
                                               << ""
                                               << "Meins";
}

void TestNoteCommands::renameRefusals()
{
    QFETCH(QString, node);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    // Taken before the rename, because the refresh at the end has to bring back exactly this tree,
    // including the original captions of root and group.
    const QString before = f->treeText();
    rename(node, to);
    // A closed editor may linger as a hidden child until it is deleted, so both "gone" and
    // "invisible" count as closed.
    QTRY_VERIFY(!f->form().TopicsTreeView->findChild<QLineEdit*>() ||
                !f->form().TopicsTreeView->findChild<QLineEdit*>()->isVisible());
    QCOMPARE(f->currentCaption(), caption);
    QCOMPARE(f->boxes().shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(f->boxes().shown[0].text, message);
    // Each text is still found under its old subject, so neither note was renamed or overwritten.
    QCOMPARE(stored(u"Einkauf"_s), u"Brot"_s);
    QCOMPARE(stored(u"Urlaub"_s), u"Meer"_s);
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    // The next rebuild shows what is stored.
    QTreeView* tree = f->form().TopicsTreeView;
    NotesFixture::chooseContextMenuItem(tree->viewport(),
                                        tree->visualRect(tree->currentIndex()).center(),
                                        f->form().AktualisierenMenuItem);
    QCOMPARE(f->treeText(), before);
}

void TestNoteCommands::renameAsksAboutAPendingTextEdit()
{
    // A text edit and a rename never pend at once: the words typed are thrown away only
    // when the user says so.
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().AendernButton);
    typeInMemo(u"wird verworfen"_s);
    // Queued beforehand, since the question comes up inside rename(), which does not return to the
    // test in between.
    f->boxes().answers << u"&Verwerfen"_s;
    rename(u"Urlaub"_s, u"Ferien"_s);
    QTRY_COMPARE(f->currentCaption(), u"Ferien"_s);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(stored(u"Ferien"_s), u"Meer"_s);
    // Only the rename was stored; the discarded words reached neither note.
    QCOMPARE(stored(u"Einkauf"_s), u"Brot"_s);
    QCOMPARE(state(), u"browsing"_s);
}

void TestNoteCommands::aRenamedNoteIsDeletedAsRenamed()
{
    // Nobody else acted: "Löschen" right after a rename moves the note as renamed.
    rename(u"Einkauf"_s, u"Wocheneinkauf"_s);
    QTRY_COMPARE(f->currentCaption(), u"Wocheneinkauf"_s);
    // Clicked without selecting the note again: the node itself has to know its new subject, or
    // the command would look for "Einkauf" and find no row.
    NotesFixture::click(f->form().LoeschenButton);
    // value(0) gives an empty entry when no box was shown, so the failure text can be built in
    // either case.
    QVERIFY2(f->boxes().shown.isEmpty(), qPrintable(f->boxes().shown.value(0).text));
    QSqlQuery bin = f->session().prepare(u"SELECT \"Betref\", \"Notiz\" FROM no_loe"_s);
    f->session().exec(bin);
    QVERIFY(bin.next());
    QCOMPARE(bin.value(0).toString(), u"Wocheneinkauf"_s);
    QCOMPARE(bin.value(1).toString(), u"Brot"_s);
    QCOMPARE(f->treeText(), u"Zettlix(Privat(Urlaub))"_s);
}

void TestNoteCommands::aNoteRenamedBeyondItsSizeIsEditedAsStored()
{
    // The caption shows all 60 characters typed; the note stores 50. Nobody else acted:
    // "Ändern" and "Speichern" work on it as stored, without a word of another user.
    rename(u"Einkauf"_s, QString(60, u'x'));
    QTRY_COMPARE(f->currentCaption(), QString(60, u'x'));
    NotesFixture::click(f->form().AendernButton);
    QPlainTextEdit* memo = f->form().NotizMemo;
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->toPlainText(), u"Brot"_s);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, u" und Milch"_s);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(f->boxes().shown.isEmpty(), qPrintable(f->boxes().shown.value(0).text));
    // Looked up under the 50 stored characters; the 60 in the caption would find nothing.
    QCOMPARE(stored(QString(50, u'x')), u"Brot und Milch"_s);
}

void TestNoteCommands::f5AfterARenameShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("editorOpen"); // F5 while the rename editor is still open
    // Cut to 50 characters the new subject is the old one: nothing is written.
    QTest::newRow("a subject stored as it was")
        << QString(50, u'x') << QString(50, u'x') + u"yz"_s << false;
    QTest::newRow("cut to its size") << u"Einkauf"_s << QString(60, u'a') << false;
    QTest::newRow("F5 in the editor") << u"Einkauf"_s << u"Alpha"_s << true;
    QTest::newRow("root") << u"Zettlix"_s << u"Anders"_s << false;
}

void TestNoteCommands::f5AfterARenameShowsWhatIsStored()
{
    QFETCH(QString, note);
    QFETCH(QString, to);
    QFETCH(bool, editorOpen);
    f->addNote(Stamp, f->me(), QString(50, u'x'), u"lang"_s, false);
    // Brings the public group to three notes. The tree texts list nodes in order, so their
    // comparison also covers where a renamed note ends up.
    f->addNote(Stamp, f->me(), u"Bohnen"_s, u"grün"_s, false);
    // The open window does not list notes added behind its back, so it is opened anew.
    f->closeWindow();
    f->openWindow();
    f->select(note);
    QTreeView* tree = f->form().TopicsTreeView;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Typed as real keys over the selected caption, so that the editor sees the input as it would
    // from a user.
    editor->selectAll();
    QTest::keyClicks(editor, to);
    if (editorOpen) {
        // Without Return, the new subject exists only in the editor when the refresh arrives.
        QTest::keyClick(editor, Qt::Key_F5);
    } else {
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(f->currentCaption(), to);
        QTest::keyClick(tree, Qt::Key_F5);
    }
    QVERIFY(f->boxes().shown.isEmpty());
    // Kept before the window closes. The tree of the reopened window is built from the database
    // alone and serves as the yardstick.
    const QString refreshed = f->treeText();
    // A tree read anew, as the window shows it when it opens.
    f->closeWindow();
    f->openWindow();
    QCOMPARE(refreshed, f->treeText());
    QVERIFY(!refreshed.contains(u"yz"_s));
}

void TestNoteCommands::twoNotesOfOneSubjectAndSecondAreTwo()
{
    // Two users each wrote "Termin" in the same second: two notes, each shown, edited
    // and deleted as itself.
    f->addNote(Stamp, f->me(), u"Termin"_s, u"meiner"_s, false);
    // Only the sender separates the two keys; the different texts tell the notes apart in the
    // checks.
    f->addNote(Stamp, u"bert"_s, u"Termin"_s, u"von bert"_s, false);
    f->closeWindow();
    f->openWindow();
    QTreeView* tree = f->form().TopicsTreeView;
    // The inner index is the root node, the outer one its first child, the public group.
    const QModelIndex group = tree->model()->index(0, 0, tree->model()->index(0, 0));
    QStringList shown;
    for (int row = 0; row < tree->model()->rowCount(group); ++row) {
        const QModelIndex node = tree->model()->index(row, 0, group);
        if (node.data().toString() != u"Termin")
            continue;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        shown << f->form().NotizMemo->toPlainText();
    }
    // Taken before sorting, which would lose the order of the clicks. The node clicked last is
    // still the current one, and "Löschen" has to take that one.
    const QString last = shown.back();
    shown.sort();
    QCOMPARE(shown, (QStringList{u"meiner"_s, u"von bert"_s}));
    // The one shown is the one moved.
    NotesFixture::click(f->form().LoeschenButton);
    QVERIFY(f->boxes().shown.isEmpty());
    QSqlQuery bin = f->session().prepare(u"SELECT \"Notiz\" FROM no_loe"_s);
    f->session().exec(bin);
    QVERIFY(bin.next());
    QCOMPARE(bin.value(0).toString(), last);
    // A second row would mean that the twin was moved along.
    QVERIFY(!bin.next());
}

void TestNoteCommands::rowsOfOtherProgramsAreNotesLikeAnyOther_data()
{
    QTest::addColumn<QString>("values"); // as the sqlite3 shell writes them
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("T in the time stamp") << "'2026-12-14T09:20:00', 'anna', 'Mit T', 'Text', 0"
                                         << "Mit T"
                                         << "Text";
    QTest::newRow("fraction of a second")
        << "'2026-12-14 09:20:00.250', 'anna', 'Bruchteil', 'Text', 0"
        << "Bruchteil"
        << "Text";
    QTest::newRow("empty sender") << "'2026-12-14 09:20:00', '', 'Ohne Absender', 'Text', 0"
                                  << "Ohne Absender"
                                  << "Text";
    // The byte E4 followed by 73 is not valid UTF-8. It is expected to appear as one replacement
    // character, with the letters around it intact.
    QTest::newRow("Latin-1 subject")
        << "'2026-12-14 09:20:00', 'anna', CAST(X'4BE47365' AS TEXT), 'Text', 0"
        << "K\uFFFDse"
        << "Text";
    QTest::newRow("Latin-1 text")
        << "'2026-12-14 09:20:00', 'anna', 'Umlaut', CAST(X'4BE47365' AS TEXT), 0"
        << "Umlaut"
        << "K\uFFFDse";
    // An older version cut a subject inside an emoji: half a surrogate pair, as bytes.
    QTest::newRow("half an emoji")
        << "'2026-12-14 09:20:00', 'anna', CAST(X'48616C62EDA0BD' AS TEXT), 'Text', 0"
        << u"Halb\uFFFD"_s << u"Text"_s;
    // The user name is known only at run time, so the test replaces the %ME% mark before it runs
    // the statement.
    QTest::newRow("Privat=2") << "'2026-12-14 09:20:00', '%ME%', 'Zwei', 'Text', 2"
                              << "Zwei"
                              << "Text";
}

void TestNoteCommands::rowsOfOtherProgramsAreNotesLikeAnyOther()
{
    QFETCH(QString, values);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    f->closeWindow();
    // Needs the sqlite3 command line program on the path; if it cannot be started or reports an
    // error, the result is not 0 and the test ends here.
    QCOMPARE(QProcess::execute(u"sqlite3"_s, {f->session().location().path,
                                              u"INSERT INTO notiz VALUES (%1)"_s.arg(
                                                  values.replace(u"%ME%"_s, f->me()))}),
             0);
    f->openWindow();
    // Listed, and shown as well as it can be.
    f->clickNode(caption);
    QPlainTextEdit* memo = f->form().NotizMemo;
    QCOMPARE(memo->toPlainText(), text);
    // Edited.
    NotesFixture::click(f->form().AendernButton);
    QTRY_VERIFY(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, u" dazu"_s);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f->boxes().shown.size(), 0);
    // Counted by text, because a damaged subject in the table does not equal its caption. For the
    // Latin-1 text this also fixes what a save stores: the text as displayed, replacement
    // character included.
    QSqlQuery edited = f->session().prepare(u"SELECT count(*) FROM notiz WHERE \"Notiz\" = ?"_s);
    edited.addBindValue(text + u" dazu"_s);
    f->session().exec(edited);
    QVERIFY(edited.next());
    QCOMPARE(edited.value(0).toInt(), 1);
    // Deleted into the bin, and restored.
    f->clickNode(caption);
    NotesFixture::click(f->form().LoeschenButton);
    QCOMPARE(f->boxes().shown.size(), 0);
    // init() stored two notes and the inserted row made three. Deleting leaves 2 and 1 in the bin,
    // restoring brings back 3 and 0.
    QCOMPARE(f->count(), 2);
    QCOMPARE(f->count(u"no_loe"_s), 1);
    f->form().ZettlixPageControl->setCurrentIndex(1);
    f->clickBinRow(0);
    NotesFixture::click(f->form().WiederButton);
    QCOMPARE(f->boxes().shown.size(), 0);
    QCOMPARE(f->count(), 3);
    QCOMPARE(f->count(u"no_loe"_s), 0);
}

// The class with Q_OBJECT is defined in this source file, so its generated code is included below,
// after the definition it needs.
QTEST_MAIN(TestNoteCommands)
#include "tst_notecommands.moc"
