/*
 * Checks the way of a note into the recycle bin, back out of it and out of the database for good,
 * by comparing the tables notiz and no_loe before and after each command. The bin is the second
 * page of the window: its grid shows the rows, while NotizDataModule's LoeschenTable stands on the
 * one that commands act on, and many tests check that the two agree. "Löschen" depends on the page
 * shown: on the notes page it moves the note to the bin, on the bin page it removes a bin row. A
 * second Session on the same location stands for other users who change rows after the grid has
 * read them.
 */
#include "NotesFixture.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::NotesFixture;

namespace {

// The fixture notes are one second apart: "Einkauf" carries this time, "Besprechung" the next
// second.
const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));

} // namespace

// Each test, and each row of a data-driven one, gets a fixture of its own, so rows in the bin and
// recorded message boxes never carry over.
class TestRecycleBin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void deleteMovesTheWholeNote();
    void restorePutsItBack();
    void purgeRemovesTheBinRow();
    void emptyBin();
    void othersPrivateNotesStayInvisible();
    void restoreOntoAnExistingKeyChangesNothing();
    void failingStepLeavesBothTablesAsTheyWere_data();
    void failingStepLeavesBothTablesAsTheyWere();
    void gridKeys();
    void aClickedRowThatIsGoneIsSaidSo();
    void aRowThatTookTheNumberOfAGoneOneIsAnother();
    void binCommandsActOnTheChosenRow_data();
    void binCommandsActOnTheChosenRow();
    void restoringARowPurgedMeanwhileChangesNothing();
    void purgingARowPurgedMeanwhileSaysSoOnce_data();
    void showingTheBinBlamesNoOne_data();
    void showingTheBinBlamesNoOne();
    void purgingARowPurgedMeanwhileSaysSoOnce();
    void deletingANoteGoneBeforeItWasShownSaysSo();
    void refreshingShowsTheBinAsItIs_data();
    void refreshingShowsTheBinAsItIs();

private:
    QStringList rows(const QString& table) const;
    void toBin();
    void bothInTheBin();
    static void firstAndLastRow();
    void purgedByAnother(const QString& subject) const;

    std::unique_ptr<NotesFixture> f;
};

// One private note of the current user and one public note by "bert". The tree shows both, and a
// move that lost the sender or the private flag would show up in the rows.
void TestRecycleBin::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>();
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot\nMilch"_s, true);
    f->addNote(Stamp.addSecs(1), u"bert"_s, u"Besprechung"_s, u"Raum 3"_s, false);
    f->openWindow();
}

void TestRecycleBin::cleanup()
{
    f.reset();
}

// Every row of a table: "Zeitmarke|Absender|Betref|Notiz|Privat".
QStringList TestRecycleBin::rows(const QString& table) const
{
    // The columns are named in a fixed order, so that a row from one table can be compared as text
    // with a row from the other. The table name is inserted with arg() because SQL placeholders
    // can stand for values only, not for names.
    QSqlQuery query = f->session().prepare(
        u"SELECT \"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\" FROM %1 ORDER BY \"Betref\""_s
            .arg(table));
    f->session().exec(query);
    QStringList result;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields << query.value(i).toString();
        result << fields.join(u'|');
    }
    return result;
}

// Switches the page directly, without mouse or focus. Where it matters how the user gets to the
// bin, the tests click the tab or press keys instead.
void TestRecycleBin::toBin()
{
    f->form().ZettlixPageControl->setCurrentIndex(1);
}

// Both notes deleted, and the bin shown by a click on its tab.
void TestRecycleBin::bothInTheBin()
{
    // The order of deletion matters: callers rely on grid row 0 being "Einkauf" and row 1
    // "Besprechung".
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    f->select(u"Besprechung"_s);
    NotesFixture::click(f->form().LoeschenButton);
    QTabBar* tabs = f->form().ZettlixPageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
}

void TestRecycleBin::deleteMovesTheWholeNote()
{
    // Sorted by subject, index 0 is "Besprechung" and index 1 is "Einkauf". Comparing whole rows
    // below proves that time, sender, text and private flag all moved along.
    const QStringList before = rows(u"notiz"_s);
    f->select(u"Einkauf"_s);
    // Reset so that the check further down shows this very delete telling the watcher to expect a
    // change.
    f->tray().Watcher()->SetIgnoreNextChange(false);
    NotesFixture::click(f->form().LoeschenButton);
    // Rows sort by subject: "Besprechung", then "Einkauf".
    QCOMPARE(rows(u"no_loe"_s), QStringList{before.value(1)});
    QCOMPARE(rows(u"notiz"_s), QStringList{before.value(0)});
    QCOMPARE(f->treeText(), u"Zettlix(Offentlich(Besprechung))"_s);
    QCOMPARE(f->currentCaption(), u"Zettlix"_s);
    QVERIFY(f->tray().Watcher()->IgnoreNextChange());
    toBin();
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 1);
    // Grid columns follow the order of the fields: 2 is the subject, 4 the private flag, which is
    // shown as a word.
    QCOMPARE(f->form().PapierkorbDBGrid->model()->index(0, 2).data().toString(), u"Einkauf"_s);
    QCOMPARE(f->form().PapierkorbDBGrid->model()->index(0, 4).data().toString(), u"True"_s);

    // On the root or a group: nothing.
    f->form().ZettlixPageControl->setCurrentIndex(0);
    f->select(u"Offentlich"_s);
    f->chooseMenuItem(f->form().LoeschenMenuItem);
    QCOMPARE(rows(u"notiz"_s).size(), 1);
    QVERIFY(f->boxes().shown.isEmpty());
}

// The way back has to be exact: the table is compared with its state before the delete, so a
// restore that stamped a new time or sender would fail.
void TestRecycleBin::restorePutsItBack()
{
    const QStringList before = rows(u"notiz"_s);
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    // No row is clicked; the only row in the bin is current as it stands.
    toBin();
    f->tray().Watcher()->SetIgnoreNextChange(false);
    NotesFixture::click(f->form().WiederButton);
    QCOMPARE(rows(u"notiz"_s), before);
    QVERIFY(rows(u"no_loe"_s).isEmpty());
    QCOMPARE(f->treeText(), u"Zettlix(Offentlich(Besprechung),Privat(Einkauf))"_s);
    QVERIFY(f->tray().Watcher()->IgnoreNextChange());
    // The grid follows the restore by itself, without a refresh by the user.
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 0);
}

void TestRecycleBin::purgeRemovesTheBinRow()
{
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    f->select(u"Besprechung"_s);
    NotesFixture::click(f->form().LoeschenButton);
    toBin();
    // A purge touches the bin alone, so the tree has to read the same afterwards.
    const QString tree = f->treeText();
    // Delete and restore set this flag; a purge must leave it unset, as it changes no note.
    f->tray().Watcher()->SetIgnoreNextChange(false);
    QTableView* grid = f->form().PapierkorbDBGrid;
    // The menu is opened on the current row, the one the purge is meant to take.
    NotesFixture::chooseContextMenuItem(grid->viewport(),
                                        grid->visualRect(grid->currentIndex()).center(),
                                        f->form().LoeschenPapierMenuItem);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(f->treeText(), tree);
    QVERIFY(!f->tray().Watcher()->IgnoreNextChange());
    QVERIFY(f->boxes().shown.isEmpty());
}

// The two commands differ on an empty bin: restoring does nothing and says nothing, deleting
// reports the empty dataset. Neither touches the notes.
void TestRecycleBin::emptyBin()
{
    toBin();
    NotesFixture::click(f->form().WiederButton);
    QVERIFY(f->boxes().shown.isEmpty());
    NotesFixture::click(f->form().LoeschenButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Cannot perform this operation on an empty dataset."_s);
    QCOMPARE(rows(u"notiz"_s).size(), 2);
}

void TestRecycleBin::othersPrivateNotesStayInvisible()
{
    f->closeWindow();
    // Put straight into no_loe as a private row of someone else. The window is closed meanwhile
    // and reads the bin when it opens.
    f->addNote(Stamp, u"bert"_s, u"Berts Geheimnis"_s, u"x"_s, true, u"no_loe"_s);
    f->openWindow();
    toBin();
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 0);
    // With the row hidden, both commands have nothing to act on. The counts below show that they
    // do not reach past the filter to bert's row.
    NotesFixture::click(f->form().WiederButton);
    NotesFixture::click(f->form().LoeschenButton);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(rows(u"notiz"_s).size(), 2);
    f->closeWindow();
    // Its author sees it.
    TNotizDataModule bert(std::make_shared<Session>(f->session().location()), u"bert"_s);
    // The data module takes the user name as an argument, so bert's view of the same database can
    // be checked without a window of his own.
    QCOMPARE(bert.LoeschenTable.recordCount(), 1);
    QCOMPARE(bert.LoeschenTablePrivat.asBoolean(), true);
}

void TestRecycleBin::refreshingShowsTheBinAsItIs_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("F5") << "F5";
    QTest::newRow("the bin's Aktualisieren") << "menu";
}

// Both ways of refreshing have to bring in a row that someone else added, keep the chosen row and
// mark the new one. They differ in whether the tree is read again.
void TestRecycleBin::refreshingShowsTheBinAsItIs()
{
    QFETCH(QString, how);
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    QTabBar* tabs = f->form().ZettlixPageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    f->clickBinRow(0);
    // Another program deletes "Besprechung" while the bin is shown.
    auto other = std::make_shared<Session>(f->session().location());
    // Insert into the bin, then delete from the notes: the same two changes that a delete in the
    // window leaves behind.
    other->execSql(uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                       SELECT "Zeitmarke", "Absender", "Betref", "Notiz", "Privat" FROM notiz
                       WHERE "Betref" = 'Besprechung')"_s);
    other->execSql(uR"(DELETE FROM notiz WHERE "Betref" = 'Besprechung')"_s);
    QTableView* grid = f->form().PapierkorbDBGrid;
    // The grid still has its old single row, so the second one below is the work of the refresh.
    QCOMPARE(grid->model()->rowCount(), 1);
    if (how == u"F5")
        QTest::keyClick(grid, Qt::Key_F5);
    else
        NotesFixture::chooseContextMenuItem(grid->viewport(),
                                            grid->visualRect(grid->currentIndex()).center(),
                                            f->form().AktualisierenPapierMenuItem);
    QVERIFY(f->boxes().shown.isEmpty());
    QCOMPARE(grid->model()->rowCount(), 2);
    QStringList shown;
    for (int row = 0; row < 2; ++row)
        shown << grid->model()->index(row, 2).data().toString();
    // Sorted because only the presence of both rows matters here, not their order.
    shown.sort();
    QCOMPARE(shown, (QStringList{u"Besprechung"_s, u"Einkauf"_s}));
    // The chosen row stays chosen, and the new one is marked as another user's deletion.
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 2).data().toString(), u"Einkauf"_s);
    QCOMPARE(NotizDataModule->LoeschenTableBetref.asString(), u"Einkauf"_s);
    // The new row may stand above or below the chosen one, so its position is looked up. The bold
    // font is the mark.
    const int besprechung = grid->model()->index(0, 2).data() == u"Besprechung"_s ? 0 : 1;
    QVERIFY(grid->model()->index(besprechung, 2).data(Qt::FontRole).value<QFont>().bold());
    // F5 read the tree anew, where "Besprechung" is gone with its mark; the bin's own
    // command leaves the tree as it was.
    QCOMPARE(f->form().MarksLabel->text(), how == u"F5" ? u"1 Notiz von anderen geändert"_s
                                                        : u"2 Notizen von anderen geändert"_s);
}

// A restore that meets an existing key has to fail as a whole: the note made meanwhile keeps its
// text, and the bin keeps its row.
void TestRecycleBin::restoreOntoAnExistingKeyChangesNothing()
{
    f->select(u"Besprechung"_s);
    NotesFixture::click(f->form().LoeschenButton);
    // Meanwhile a note with the same key is made again.
    f->addNote(Stamp.addSecs(1), u"bert"_s, u"Besprechung"_s, u"neu"_s, false);
    // Taken after the second note was added. Its text "neu" differs from the one in the bin, so an
    // overwrite would change these rows.
    const QStringList notes = rows(u"notiz"_s);
    const QStringList bin = rows(u"no_loe"_s);
    toBin();
    NotesFixture::click(f->form().WiederButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Dieser Datensatz ist schon vorhanden !"_s);
    QCOMPARE(f->boxes().shown[0].caption, u"Fehler ..."_s);
    QCOMPARE(rows(u"notiz"_s), notes);
    QCOMPARE(rows(u"no_loe"_s), bin);
    // Nothing of the failed move is left pending for a later command to write.
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);
}

// A move consists of two writes, one into the target table and one deletion from the source. The
// rows let each of them fail, in both directions.
void TestRecycleBin::failingStepLeavesBothTablesAsTheyWere_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("failing");
    QTest::newRow("delete: writing the bin row") << "delete"
                                                 << "INSERT ON no_loe";
    QTest::newRow("delete: removing the note") << "delete"
                                               << "DELETE ON notiz";
    QTest::newRow("restore: writing the note") << "restore"
                                               << "INSERT ON notiz";
    QTest::newRow("restore: removing the bin row") << "restore"
                                                   << "DELETE ON no_loe";
}

void TestRecycleBin::failingStepLeavesBothTablesAsTheyWere()
{
    QFETCH(QString, move);
    QFETCH(QString, failing);
    // For a restore the note has to be in the bin first. That happens before the trigger exists,
    // which would otherwise stop this preparation.
    if (move == u"restore") {
        f->select(u"Einkauf"_s);
        NotesFixture::click(f->form().LoeschenButton);
        toBin();
    } else {
        f->select(u"Einkauf"_s);
    }
    const QStringList notes = rows(u"notiz"_s);
    const QStringList bin = rows(u"no_loe"_s);
    // RAISE(ABORT) undoes only the statement that fired the trigger and keeps an open transaction
    // with its earlier changes. When the second write fails, the first is therefore taken back
    // only if the move itself rolls back.
    f->session().execSql(
        u"CREATE TRIGGER injected BEFORE %1 BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s
            .arg(failing));
    if (move == u"delete")
        NotesFixture::click(f->form().LoeschenButton);
    else
        NotesFixture::click(f->form().WiederButton);
    // Dropped before the comparisons, so that the repeated move at the end meets no obstacle.
    f->session().execSql(u"DROP TRIGGER injected"_s);
    QCOMPARE(rows(u"notiz"_s), notes);
    QCOMPARE(rows(u"no_loe"_s), bin);
    QCOMPARE(f->boxes().shown.size(), 1);
    // The database's own text reaches the user, closed with a full stop.
    QCOMPARE(f->boxes().shown[0].text, u"injected failure."_s);
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);
    // Nothing is left pending, and the window goes on working: the move succeeds once
    // the cause is gone.
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    if (move == u"delete") {
        // The delete needs its note chosen again, while a restore finds the bin row still current.
        f->select(u"Einkauf"_s);
        NotesFixture::click(f->form().LoeschenButton);
        QCOMPARE(rows(u"no_loe"_s).size(), 1);
    } else {
        NotesFixture::click(f->form().WiederButton);
        QCOMPARE(rows(u"notiz"_s).size(), 2);
    }
    // Still the one box of the injected failure: the second attempt reported nothing.
    QCOMPARE(f->boxes().shown.size(), 1);
}

// One long sequence in which each step needs the one before. The boxes are counted across it: one
// for typing into a stored row, a second for the failed post, and none after that.
void TestRecycleBin::gridKeys()
{
    bothInTheBin();
    QTableView* grid = f->form().PapierkorbDBGrid;
    f->clickBinRow(0);
    // Typing into a stored row is refused at once: no editor opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Man darf diese Datensatz nicht verändern..."_s);
    // An editor left over from earlier may exist hidden, so only a visible one counts as open.
    QVERIFY(!grid->findChild<QLineEdit*>() || !grid->findChild<QLineEdit*>()->isVisible());
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    QCOMPARE(rows(u"no_loe"_s).size(), 2);
    // Ctrl+Del removes the current row without a question.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    // Ins starts a new row, dropped when left unchanged.
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Insert);
    // One stored row plus the new one, which so far exists only in the grid and the dataset.
    QCOMPARE(grid->model()->rowCount(), 2);
    // Moving the current cell is what makes the dataset decide about the new row; since it was
    // left unchanged, it is cancelled without a message.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(f->boxes().shown.size(), 1);

    // A new row typed into and left: its post fails for the missing values, and
    // "Löschen" then discards it without trying to write it again.
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right); // "Betref"
    QTest::keyClicks(QApplication::focusWidget(), u"Neu"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return closes the cell editor but does not store the row, which waits in Insert until it is
    // left.
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Insert);
    // Leaving the row tries to post it. The post fails with the second box, and the row stays in
    // Insert, so the typed text is not lost.
    f->clickBinRow(0);
    QCOMPARE(f->boxes().shown.size(), 2);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Insert);
    NotesFixture::click(f->form().LoeschenButton);
    // The count stays at two because the command cancels the pending row. Posting it first would
    // have failed for the same reason once more.
    QCOMPARE(f->boxes().shown.size(), 2);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(grid->model()->rowCount(), 1);
}

void TestRecycleBin::aClickedRowThatIsGoneIsSaidSo()
{
    bothInTheBin();
    f->clickBinRow(0); // "Einkauf", the bin table stands on it
    // The position that the bin has to return to after the failed click.
    QCOMPARE(NotizDataModule->LoeschenTableBetref.asString(), u"Einkauf"_s);
    // Another user empties "Besprechung" out of the bin; this user then clicks its row.
    auto other = std::make_shared<Session>(f->session().location());
    other->execSql(u"DELETE FROM no_loe WHERE \"Betref\" = 'Besprechung'"_s);
    f->clickBinRow(1);
    // The message may come only after the click has been handled, so the test waits for it.
    QTRY_COMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Record changed or deleted by another user."_s);
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 1);
    // The grid has dropped the gone row and stands on "Einkauf" again, in step with the table
    // checked next.
    QCOMPARE(f->form().PapierkorbDBGrid->currentIndex().row(), 0);
    QCOMPARE(NotizDataModule->LoeschenTableBetref.asString(), u"Einkauf"_s);
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
}

void TestRecycleBin::aRowThatTookTheNumberOfAGoneOneIsAnother()
{
    bothInTheBin();
    f->clickBinRow(0);
    // Another user takes "Besprechung" out of the bin and deletes another note, whose bin
    // row gets the number the gone one had.
    auto other = std::make_shared<Session>(f->session().location());
    other->execSql(u"DELETE FROM no_loe WHERE \"Betref\" = 'Besprechung'"_s);
    // SQLite usually gives a new row the number after the highest in use. "Besprechung" went into
    // the bin last and was deleted just above, so its number is free again. Comparing numbers
    // alone would take this row for the one clicked.
    other->execSql(uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                       VALUES ('2026-12-14 10:00:00', 'carl', 'Urlaub', 'Meer', 0))"_s);
    f->clickBinRow(1); // still shows "Besprechung"
    QTRY_COMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Record changed or deleted by another user."_s);
    // The grid was read anew after the message and now shows the row that is really stored there.
    QCOMPARE(f->form().PapierkorbDBGrid->model()->index(1, 2).data().toString(), u"Urlaub"_s);
    // The bin stands on what the grid shows as current: the purge takes that, no other.
    const int current = f->form().PapierkorbDBGrid->currentIndex().row();
    const QString shown = f->form().PapierkorbDBGrid->model()->index(current, 2).data().toString();
    QCOMPARE(NotizDataModule->LoeschenTableBetref.asString(), shown);
}

void TestRecycleBin::binCommandsActOnTheChosenRow_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("Wiederherstellen") << true;
    QTest::newRow("Löschen") << false;
}

void TestRecycleBin::binCommandsActOnTheChosenRow()
{
    QFETCH(bool, restore);
    bothInTheBin();
    f->clickBinRow(0); // "Einkauf"
    // The bin table moves on without the grid hearing of it (as when a refresh after a
    // failure could not reach the server).
    {
        // With its signals blocked the dataset moves to the second row, "Besprechung", while the
        // grid still shows "Einkauf" as chosen. The two are now out of step on purpose.
        const QSignalBlocker quiet(NotizDataModule->LoeschenTable);
        QVERIFY(
            NotizDataModule->LoeschenTable.gotoRow(NotizDataModule->LoeschenTable.allRows()[1]));
    }
    NotesFixture::click(restore ? f->form().WiederButton : f->form().LoeschenButton);
    QVERIFY(f->boxes().shown.isEmpty());
    // "Besprechung" is the row left, so the command went by the grid's choice and not by the
    // dataset's position.
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    // The separators on both sides make this match a complete field, not part of a longer text.
    QVERIFY(rows(u"no_loe"_s)[0].contains(u"|Besprechung|"_s));
}

void TestRecycleBin::restoringARowPurgedMeanwhileChangesNothing()
{
    f->select(u"Besprechung"_s);
    NotesFixture::click(f->form().LoeschenButton);
    toBin();
    f->clickBinRow(0);
    auto other = std::make_shared<Session>(f->session().location());
    // The grid has not read the bin since, so it still offers the row that "Wiederherstellen" is
    // about to use.
    other->execSql(u"DELETE FROM no_loe"_s);
    NotesFixture::click(f->form().WiederButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Record changed or deleted by another user."_s);
    // The note was not rebuilt from the values still on the screen; nothing but the untouched
    // "Einkauf" is stored.
    QCOMPARE(rows(u"notiz"_s).size(), 1); // "Einkauf" only
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 0);
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
}

// The bin row at stake: the first of two or the last.
void TestRecycleBin::firstAndLastRow()
{
    // Both ends are tested because the row that becomes current after a loss differs: behind the
    // first row another one moves up, behind the last there is none and the selection has to go
    // back.
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("last row") << 1;
}

// Another user removes a bin row for good.
void TestRecycleBin::purgedByAnother(const QString& subject) const
{
    // The session lives on the stack, so the other user's connection is closed again before the
    // window carries on.
    Session other(f->session().location());
    other.execSql(u"DELETE FROM no_loe WHERE \"Betref\" = '%1'"_s.arg(subject));
}

void TestRecycleBin::purgingARowPurgedMeanwhileSaysSoOnce_data()
{
    firstAndLastRow();
}

void TestRecycleBin::purgingARowPurgedMeanwhileSaysSoOnce()
{
    QFETCH(int, row);
    bothInTheBin();
    f->clickBinRow(row);
    // The subject comes from the dataset after the click, so the row purged is the one the window
    // regards as chosen, whatever the order.
    purgedByAnother(NotizDataModule->LoeschenTableBetref.asString());
    NotesFixture::click(f->form().LoeschenButton);
    // Lets queued events run first. A second message for the same lost row would otherwise appear
    // only after the count.
    QCoreApplication::processEvents();
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Record changed or deleted by another user."_s);
    // The other note stays in the bin, and the next purge takes it.
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(f->form().PapierkorbDBGrid->model()->rowCount(), 1);
    // No row is clicked in between: the remaining one must have become current by itself.
    NotesFixture::click(f->form().LoeschenButton);
    QCoreApplication::processEvents();
    QCOMPARE(f->boxes().shown.size(), 1);
    QVERIFY(rows(u"no_loe"_s).isEmpty());
}

void TestRecycleBin::showingTheBinBlamesNoOne_data()
{
    firstAndLastRow();
}

// A row that vanished is worth a message only once the user chooses it. Merely turning to the
// bin's page sets a current cell too, and that must not count as a choice.
void TestRecycleBin::showingTheBinBlamesNoOne()
{
    QFETCH(int, row);
    const int purged = row;
    // Both notes deleted on the notes page: the bin was read anew while hidden.
    f->select(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    f->select(u"Besprechung"_s);
    NotesFixture::click(f->form().LoeschenButton);
    QTableView* grid = f->form().PapierkorbDBGrid;
    // Read from the grid while its page is still hidden and before the purge. With two rows, 1 -
    // purged is the other one.
    const QString gone = grid->model()->index(purged, 2).data().toString();
    const QString kept = grid->model()->index(1 - purged, 2).data().toString();
    purgedByAnother(gone);
    // Only showing the bin chooses nothing: no row of it is said to be gone.
    f->form().TopicsTreeView->setFocus();
    // Ctrl+PageDown moves a tab widget to its next page, so the bin is reached by keyboard, with
    // no click that could choose a row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(f->form().ZettlixPageControl->currentIndex(), 1);
    // The focus lands in the grid, which is the moment at which a current cell could be mistaken
    // for a choice.
    QCOMPARE(QApplication::focusWidget(), grid);
    QVERIFY2(f->boxes().shown.isEmpty(), qPrintable(f->boxes().shown.value(0).text));
    // The row still shown is what the commands act on; the gone one says so when chosen.
    f->clickBinRow(1 - purged);
    // The dataset stands on the clicked row even though its neighbour in the grid no longer
    // exists.
    QCOMPARE(NotizDataModule->LoeschenTableBetref.asString(), kept);
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestRecycleBin::deletingANoteGoneBeforeItWasShownSaysSo()
{
    // The tree still lists a note that another user has deleted since.
    auto other = std::make_shared<Session>(f->session().location());
    other->execSql(u"DELETE FROM notiz WHERE \"Betref\" = 'Besprechung'"_s);
    f->clickNode(u"Besprechung"_s);
    // Without a stored row there is no text to show; the node itself stays until the tree is read
    // again.
    QCOMPARE(f->form().NotizMemo->toPlainText(), QString());
    NotesFixture::click(f->form().LoeschenButton);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Record changed or deleted by another user."_s);
    // The failed delete left no empty or partly filled row in the bin.
    QVERIFY(rows(u"no_loe"_s).isEmpty());
    QCOMPARE(NotizDataModule->LoeschenTable.state(), DatasetState::Browse);
    // A later delete writes nothing of it either.
    f->clickNode(u"Einkauf"_s);
    NotesFixture::click(f->form().LoeschenButton);
    // Only "Einkauf" arrived. Had the first attempt left a row pending, this delete could have
    // written it as well.
    QCOMPARE(rows(u"no_loe"_s).size(), 1);
    QCOMPARE(f->boxes().shown.size(), 1);
}

// Supplies a main() of its own, so these tests form a separate program with its own application
// object.
QTEST_MAIN(TestRecycleBin)
#include "tst_recyclebin.moc"
